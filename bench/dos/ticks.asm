; TICKS.COM: prints the BIOS tick counter (0040:006Ch, 18.2 per second) in decimal, so that a
; batch file can time its own lines inside one DOSBox launch.
        cpu     386
        org     100h
        push    word 40h
        pop     es
        mov     eax, [es:6Ch]
        mov     ebx, 10
        mov     di, digits_end
next:   xor     edx, edx
        div     ebx
        add     dl, '0'
        dec     di
        mov     [di], dl
        test    eax, eax
        jnz     next
        mov     dx, di
        mov     ah, 09h
        int     21h
        mov     ax, 4C00h
        int     21h
digits: times 10 db 0
digits_end:
        db      13, 10, '$'
