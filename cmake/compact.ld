/* Lays a program out in as few sections as the loader needs: each section
   takes at least 512 bytes of the file. Constants join the code in one
   read-only section. Imports and resources keep sections of their own,
   because the linker fills their directories from sections of those names.
   The programs have no writable data, no relocations (nothing in them holds
   an absolute address), no constructors and no exception tables, and the
   script names no section for them: the headers have room for each section
   a script names, used or not, and three fit in 512 bytes. */
SECTIONS
{
  . = SIZEOF_HEADERS;
  . = ALIGN(__section_alignment__);
  .text __image_base__ + (__section_alignment__ < 0x1000 ? . : __section_alignment__) :
  {
    *(.text) *(SORT(.text$*)) *(.text.*)
    *(.rdata) *(SORT(.rdata$*)) *(.rdata.*)
  }
  /* The linker finds the import directory by this section's name. */
  .idata BLOCK(__section_alignment__) :
  {
    KEEP (SORT(*)(.idata$2))
    KEEP (SORT(*)(.idata$3))
    /* The empty entry that ends the import descriptors. */
    LONG (0); LONG (0); LONG (0); LONG (0); LONG (0);
    . = ALIGN(8);
    KEEP (SORT(*)(.idata$4))
    __IAT_start__ = .;
    SORT(*)(.idata$5)
    __IAT_end__ = .;
    KEEP (SORT(*)(.idata$6))
    KEEP (SORT(*)(.idata$7))
  }
  .rsrc BLOCK(__section_alignment__) : SUBALIGN(4)
  {
    KEEP (*(.rsrc))
    KEEP (*(.rsrc$*))
  }
  /DISCARD/ :
  {
    *(.debug$S) *(.debug$T) *(.debug$F) *(.drectve) *(.note.GNU-stack)
    *(.gnu.lto_*) *(.ctors) *(.dtors) *(.eh_frame*)
  }
}
