# Software-interrupt glue: each __intNN(Regs*) loads the registers from the structure, raises
# the interrupt and stores every register and the flags back. All 32-bit registers are saved
# around the call, since BIOS and DOS code may change any 16-bit half GCC relies on.
# Regs layout (runtime/dos_regs.h): eax ebx ecx edx esi edi (0..20), ds 24, es 26, flags 28.
        .code16gcc
        .text

        .macro  INTSTUB n
        .section .text.__int\n,"ax",@progbits
        .globl  __int\n
__int\n:
        pushal
        pushw   %ds
        pushw   %es
        movl    40(%esp), %ebp
        pushl   %ebp
        movl    0(%ebp), %eax
        movl    4(%ebp), %ebx
        movl    8(%ebp), %ecx
        movl    12(%ebp), %edx
        movl    16(%ebp), %esi
        movl    20(%ebp), %edi
        movw    26(%ebp), %es
        movw    24(%ebp), %ds
        int     $0x\n
        cld
        pushfw
        movl    2(%esp), %ebp
        movl    %eax, 0(%ebp)
        movl    %ebx, 4(%ebp)
        movl    %ecx, 8(%ebp)
        movl    %edx, 12(%ebp)
        movl    %esi, 16(%ebp)
        movl    %edi, 20(%ebp)
        movw    %ds, 24(%ebp)
        movw    %es, 26(%ebp)
        popw    %ax
        movw    %ax, 28(%ebp)
        addl    $4, %esp
        popw    %es
        popw    %ds
        popal
        retl
        .endm

        INTSTUB 10
        INTSTUB 11
        INTSTUB 16
        INTSTUB 1a
        INTSTUB 21

# EXEC (AX=4B00h) with DS:DX = program name and ES:BX = parameter block. DOS 2 lost SS:SP across
# it, and any child may leave the high half of ESP set, so both are kept in the code segment and
# the stack pointer comes back whole. Returns the carry flag in bit 0 and AX above it.
        .section .text.__exec,"ax",@progbits
        .globl  __exec
__exec:
        pushal
        pushw   %ds
        pushw   %es
        movl    40(%esp), %edx          # program name (near)
        movl    44(%esp), %ebx          # parameter block (near)
        movw    %ss, %cs:exec_ss
        movl    %esp, %cs:exec_esp
        movw    $0x4b00, %ax
        int     $0x21
        cli
        movw    %cs:exec_ss, %ss
        movl    %cs:exec_esp, %esp
        sti
        cld
        movw    %ss, %cx
        movw    %cx, %ds
        movw    %cx, %es
        setc    %cl
        movzbl  %cl, %ecx
        movzwl  %ax, %eax
        shll    $1, %eax
        orl     %ecx, %eax
        movl    %eax, 32(%esp)          # the saved EAX that popal restores
        popw    %es
        popw    %ds
        popal
        retl
exec_ss:  .word 0
exec_esp: .long 0

# Critical-error handler (INT 24h): fail the call and keep the error kind (low byte of DI) for
# the platform to map. The word lives in the code segment: DS is DOS's own here.
        .section .text.__crit,"ax",@progbits
        .globl  __crit_handler
__crit_handler:
        movw    %di, %cs:crit_code
        orw     $0x8000, %cs:crit_code
        movb    $3, %al
        iretw
        .globl  __crit_take
__crit_take:
        xorl    %eax, %eax
        xchgw   %ax, %cs:crit_code
        retl
crit_code: .word 0
