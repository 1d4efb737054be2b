/* Lays a program out in as few sections as the loader needs: each section
   takes at least 512 bytes of the file. Constants and imports join the code
   in one read-only section; the loader makes the import address table
   writable while it binds it, as it does for linkers that put it among the
   constants. Resources keep a section of their own, because the linker
   fills their directory from a section of that name.
   The linker fills the import directory from the symbols ".idata$2" to
   ".idata$6" where they exist, and takes their values as addresses
   relative to the image base as they stand: the script gives them as such.
   The base relocations follow the resources in their section, between two
   symbols that tools/compact_headers.cpp reads from the link map to point
   the relocation directory at them: a section of their own would take 512
   bytes of the file for a few bytes of relocations.
   Writable data is zeroed at the start and takes no room in the file. The
   programs have no initialised writable data, no constructors and no
   exception tables, and the script names no section for them: the headers
   have room for each section a script names, used or not, and three fit in
   512 bytes. */
SECTIONS
{
  . = SIZEOF_HEADERS;
  . = ALIGN(__section_alignment__);
  .text __image_base__ + (__section_alignment__ < 0x1000 ? . : __section_alignment__) :
  {
    *(.text) *(SORT(.text$*)) *(.text.*)
    KEEP (*(.rdata$relocation))
    *(.rdata) *(SORT(.rdata$*)) *(.rdata.*)
    . = ALIGN(8);
    ".idata$2" = ABSOLUTE(.) - __image_base__;
    KEEP (SORT(*)(.idata$2))
    KEEP (SORT(*)(.idata$3))
    /* The empty entry that ends the import descriptors. */
    LONG (0); LONG (0); LONG (0); LONG (0); LONG (0);
    . = ALIGN(8);
    /* Only where the import directory ends: the lookup tables are left
       out (below). */
    ".idata$4" = ABSOLUTE(.) - __image_base__;
    __IAT_start__ = .;
    ".idata$5" = ABSOLUTE(.) - __image_base__;
    SORT(*)(.idata$5)
    __IAT_end__ = .;
    ".idata$6" = ABSOLUTE(.) - __image_base__;
    KEEP (SORT(*)(.idata$6))
    KEEP (SORT(*)(.idata$7))
  }
  .rsrc BLOCK(__section_alignment__) : SUBALIGN(4)
  {
    KEEP (*(.rsrc))
    KEEP (*(.rsrc$*))
    . = ALIGN(4);
    __relocations_start__ = .;
    *(.reloc)
    __relocations_end__ = .;
  }
  .bss BLOCK(__section_alignment__) :
  {
    *(.bss) *(.bss.*) *(COMMON)
  }
  /DISCARD/ :
  {
    /* The import lookup tables: each is a copy of the address table beside
       it, kept for binding, which these programs never are. Without them
       each import descriptor's first field reads 0, and the loader, of
       Windows as of Wine, reads the names from the address table itself,
       as it has done since linkers that never wrote them. */
    *(.idata$4)
    *(.debug$S) *(.debug$T) *(.debug$F) *(.drectve) *(.note.GNU-stack)
    *(.gnu.lto_*) *(.ctors) *(.dtors) *(.eh_frame*)
  }
}
