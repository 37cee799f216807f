# Entry of every DOS program: segments, a whole 32-bit stack pointer, .bss cleared, then the
# C++ start-up in runtime/start.cpp; its result is the exit code.
        .code16gcc
        .section .text.crt0,"ax",@progbits
        .globl  _start
_start:
        movw    %ds, %si                # the PSP segment, kept until .bss is clear
        movw    %ss, %ax                # DOS relocated SS to our data segment
        movw    %ax, %ds
        movw    %ax, %es
        cli
        movl    $__stack_top, %esp      # all 32 bits: a parent may leave the high half set
        sti
        cld
        movl    $__bss_start, %edi
        movl    $__bss_end, %ecx
        subl    %edi, %ecx
        xorl    %eax, %eax
        rep stosb
        movw    %si, __psp_segment      # only now: the clear above would wipe it
        calll   __rt_start
        movb    $0x4c, %ah
        int     $0x21
