/*
 * A register opened in certification mode (a file "cert.txt" beside this program) through the
 * C interface from a C program, against the protocol 5.0 emulator: on model 99 (and 76) the
 * opening turns setting 20000 off (bit 15 of its settings field), the other bits of the field
 * kept; on another model the field stays as it was. The model is the program's argument.
 */
#define _GNU_SOURCE
#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include "p50_c_test_support.h"

int main(int argc, char **argv)
{
    void *handle;
    char line[256];
    const int model = argc > 1 ? atoi(argv[1]) : 69;
    setlocale(LC_ALL, "C.UTF-8");
    makeHome(home);
    /* Bits 15 (setting 20000) and 9 (setting 15000) of the field set before the opening. */
    control("setting 20000 33280");
    handle = openRegister(0);
    controlAnswer("setting 20000", line, sizeof line);
    line[strcspn(line, "\r\n")] = 0;
    if (strcmp(line, model == 99 ? "OK 512" : "OK 33280") != 0) {
        fprintf(stderr, "model %d: setting 20000 on the register is \"%s\"\n", model, line);
        ++failures;
    }
    closeHandle(handle);
    removeHome(home);
    if (failures)
        fprintf(stderr, "%d checks failed\n", failures);
    return failures == 0 ? 0 : 1;
}
