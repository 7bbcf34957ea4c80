/*
 * What the C programs share that reach the register behind a stand-in of tools/ (the remote
 * driver server's or the register's driver service's, with_standin.py): the handle opened
 * through the one the argument names ("rpc" or "service").
 */
#ifndef RVK10_REMOTE_C_TEST_SUPPORT_H
#define RVK10_REMOTE_C_TEST_SUPPORT_H

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include "c_test_support.h"
#include "librvk10.h"

/* Whether the program's argument names the remote driver server. */
static inline int remoteServerAsked(int argc, char **argv)
{
    return argc > 1 && strcmp(argv[1], "rpc") == 0;
}

/* A handle opened through the stand-in of RVK10_STANDIN_PORT (the server with rpc, else the
 * register's driver service); NULL when the port is not given. */
static inline void *openThroughStandin(int rpc)
{
    const char *port = getenv("RVK10_STANDIN_PORT");
    wchar_t settings[512];
    void *handle = NULL;
    if (!port) {
        fprintf(stderr, "RVK10_STANDIN_PORT is not set\n");
        return NULL;
    }
    if (rpc)
        swprintf(settings, 512,
                 L"{\"Model\": 500, \"Port\": 2, \"IPAddress\": \"127.0.0.1\", \"IPPort\": 5555, "
                 L"\"RemoteServerAddr\": \"127.0.0.1:%s\", \"RemoteServerConnectionTimeout\": 10000}",
                 port);
    else
        swprintf(settings, 512,
                 L"{\"Model\": 99999, \"Port\": 2, \"IPAddress\": \"127.0.0.1\", \"IPPort\": %s, \"RemoteTimeout\": 60000}",
                 port);
    CHECK(librvk_create(&handle) == 0);
    CHECK_OK(handle, librvk_set_settings(handle, settings));
    CHECK_OK(handle, librvk_open(handle));
    return handle;
}

#endif
