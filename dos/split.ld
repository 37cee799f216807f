/* Real-mode DOS .EXE, split model: code in one 64 KB segment from CS:0; read-only data, data,
   bss, heap and stack in a second 64 KB segment whose base DOS hands us in SS. The linker
   writes the MZ header itself, so the image needs no relocations. */
OUTPUT_FORMAT(elf32-i386)
OUTPUT_ARCH(i386)
ENTRY(_start)

HDR = 32;
STACK = 0x2000;

SECTIONS
{
  .mzhdr 0 : AT(0)
  {
    SHORT(0x5A4D)                        /* "MZ" */
    SHORT(__load_end % 512)              /* bytes in the last page */
    SHORT((__load_end + 511) / 512)      /* pages of header and image, never appended data */
    SHORT(0)                             /* relocations */
    SHORT(HDR / 16)                      /* header paragraphs */
    SHORT(__extra_paras)                 /* minimum extra paragraphs */
    SHORT(__extra_paras)                 /* maximum = minimum: the rest stays free for 48h */
    SHORT(__text_paras)                  /* SS, relative to the image */
    SHORT(0xFFFC)                        /* SP */
    SHORT(0)                             /* checksum */
    SHORT(_start)                        /* IP */
    SHORT(0)                             /* CS */
    SHORT(0x1C)                          /* relocation table offset */
    SHORT(0)                             /* overlay */
    LONG(0)
    . = HDR;
  }

  .text 0 : AT(HDR)
  {
    /* No function may sit at offset 0, where it would compare equal to a null pointer. */
    LONG(0) LONG(0) LONG(0) LONG(0)
    KEEP(*(.text.crt0))
    *(.text .text.*)
    . = ALIGN(16);
  }
  __text_paras = SIZEOF(.text) / 16;
  __text_size = SIZEOF(.text);

  .data 0 : AT(HDR + SIZEOF(.text))
  {
    /* The same guard at DS:0: no object has a null address. */
    LONG(0) LONG(0) LONG(0) LONG(0)
    *(.rodata .rodata.*)
    . = ALIGN(4);
    __init_array_start = .;
    KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*)))
    KEEP(*(.init_array .ctors))
    __init_array_end = .;
    *(.data .data.*)
    /* objcopy drops trailing padding of empty sections; a marker keeps the file as long as
       the header says, so data appended to the file is found where the header ends. */
    LONG(0x5441445A)
  }
  __load_end = HDR + SIZEOF(.text) + SIZEOF(.data);
  __data_size = SIZEOF(.data);

  .bss (NOLOAD) : ALIGN(8)
  {
    __bss_start = .;
    *(.bss .bss.*)
    *(COMMON)
    . = ALIGN(8);
    __bss_end = .;
  }
  __near_data_size = __bss_end;
  __heap_start = __bss_end;
  __stack_top = 0xFFFC;
  __heap_end = __stack_top - STACK;
  __extra_paras = (0x10000 - ALIGN(SIZEOF(.data), 16)) / 16;

  /DISCARD/ : { *(.eh_frame*) *(.comment) *(.note*) *(.fini_array*) *(.dtors) *(.gnu*) }

  ASSERT(SIZEOF(.text) <= 0x10000, "code does not fit one 64 KB segment")
  ASSERT(__heap_end >= __heap_start + 4096, "near data leaves less than 4 KB of heap")
}
