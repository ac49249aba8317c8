/* The library across a process's life, from a C program that reaches it
 * either linked normally or loaded by dlopen (built both ways), over many
 * rounds, each round a forked child whose status and output are checked:
 * - exit while other threads are in calls (lookups, reloads, characteristics,
 *   DOIs), with an atexit handler that calls the library from the exiting
 *   thread and from a thread of its own: status 0 and the handler's answers;
 * - several threads meeting a fault at once in exit mode: one message, status
 *   1, and the program's atexit handler and buffered output intact;
 * - fork while another thread is in a call: the child answers at once.
 * Run with KESDATAROOT at the sample data; argument 1 is the library's path
 * for the dlopen build. */
#include <dlfcn.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "kesinfo.h"

/* ---- The library's entry points, wherever they come from -------------------- */

static struct {
    int (*findProductInfo)(const char*, int, productInfo_str*);
    productInfo_str* (*allocateProductInfo)(void);
    void (*freeProductInfo)(productInfo_str*);
    const char* (*getDOI)(const char*, const char*, const char*, const char*, const char*);
    int (*rdsensorinfo)(int, int, const char*, void*);
    void (*kesinfoReload)(void);
    int (*kesinfoSetFaultMode)(int);
} lib;

static void bind(const char* library) {
#ifdef KESINFO_LINKED
    (void)library;
    lib.findProductInfo = findProductInfo;
    lib.allocateProductInfo = allocateProductInfo;
    lib.freeProductInfo = freeProductInfo;
    lib.getDOI = getDOI;
    lib.rdsensorinfo = rdsensorinfo;
    lib.kesinfoReload = kesinfoReload;
    lib.kesinfoSetFaultMode = kesinfoSetFaultMode;
#else
    void* handle = RTLD_DEFAULT;
    if (library != NULL) {
        handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
        if (handle == NULL) {
            fprintf(stderr, "dlopen: %s\n", dlerror());
            exit(2);
        }
    }
#define BIND(name) *(void**)&lib.name = dlsym(handle, #name)
    BIND(findProductInfo);
    BIND(allocateProductInfo);
    BIND(freeProductInfo);
    BIND(getDOI);
    BIND(rdsensorinfo);
    BIND(kesinfoReload);
    BIND(kesinfoSetFaultMode);
#undef BIND
#endif
    if (lib.findProductInfo == NULL || lib.freeProductInfo == NULL) {
        fprintf(stderr, "the library's entry points are not found\n");
        exit(2);
    }
}

/* One answer of each kind on the sample root, as a line. */
static void answers(char* line, size_t size) {
    productInfo_str* info = lib.allocateProductInfo();
    int found = info != NULL && lib.findProductInfo("Rrs_443", 7, info);
    int* waves = NULL;
    int bands = lib.rdsensorinfo(7, 0, "iwave", &waves);
    const char* doi = lib.getDOI("MODIS", "Aqua", "L2", "OC", "R2022.0");
    snprintf(line, size, "found %d bands %d wave %d doi %s", found, bands,
             bands > 0 && waves != NULL ? waves[1] : -1, doi != NULL ? doi : "(null)");
    lib.freeProductInfo(info);
}

static void* busy(void* unused) {
    (void)unused;
    char line[256];
    for (;;) {
        answers(line, sizeof line);
        lib.kesinfoReload();
    }
    return NULL;
}

static void startBusy(int threads) {
    for (int i = 0; i < threads; ++i) {
        pthread_t thread;
        if (pthread_create(&thread, NULL, busy, NULL) != 0)
            exit(3);
        pthread_detach(thread);
    }
}

/* ---- atexit handlers --------------------------------------------------------- */

static void* answerInThread(void* line) {
    answers(line, 256);
    return NULL;
}

static void atExit(void) {
    char here[256], there[256];
    lib.kesinfoReload();
    answers(here, sizeof here);
    pthread_t thread;
    if (pthread_create(&thread, NULL, answerInThread, there) != 0 ||
        pthread_join(thread, NULL) != 0)
        strcpy(there, "no thread");
    printf("at exit: %s\nat exit, another thread: %s\n", here, there);
}

static void saysGoodbye(void) {
    printf("handler ran\n");
}

/* ---- Rounds ------------------------------------------------------------------- */

struct Run {
    int status;
    char out[4096];
};

/* Runs `body` in a child with its standard output captured. */
static struct Run inChild(void (*body)(void)) {
    struct Run run = {-1, ""};
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return run;
    fflush(stdout);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeEnds[1], STDOUT_FILENO);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        alarm(20);
        body();
        _exit(0);
    }
    close(pipeEnds[1]);
    size_t length = 0;
    ssize_t got;
    while ((got = read(pipeEnds[0], run.out + length, sizeof run.out - 1 - length)) > 0)
        length += (size_t)got;
    run.out[length] = '\0';
    close(pipeEnds[0]);
    int status;
    waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

static void exitWhileBusy(void) {
    atexit(atExit);
    char line[256];
    answers(line, sizeof line); /* the state exists before the handler is registered */
    startBusy(4);
    usleep(2000);
    exit(0);
}

static void faultsAtOnce(void) {
    atexit(saysGoodbye);
    printf("buffered before the fault\n"); /* a pipe: fully buffered */
    startBusy(6);
    pause();
}

static void oneFault(void) {
    atexit(saysGoodbye);
    printf("buffered before the fault\n");
    busy(NULL);
}

static void forkWhileBusy(void) {
    startBusy(3);
    for (int round = 0; round < 50; ++round) {
        pid_t pid = fork();
        if (pid == 0) {
            alarm(5); /* a child that inherited a held lock would hang */
            char line[256];
            answers(line, sizeof line);
            _exit(strstr(line, "found 1 bands") == line ? 0 : 1);
        }
        int status;
        if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            printf("forked child %d: status %d\n", round, status);
            fflush(stdout);
            _exit(1);
        }
    }
    printf("forks answered\n");
    fflush(stdout);
    _exit(0);
}

static int failures = 0;

static void expect(int ok, const char* what, int round, const struct Run* run) {
    if (!ok) {
        ++failures;
        fprintf(stderr, "%s, round %d: status %d, output:\n%s\n", what, round, run->status,
                run->out);
    }
}

int main(int argc, char** argv) {
    bind(argc > 1 ? argv[1] : NULL);
    const char* sampleRoot = getenv("KESDATAROOT");
    if (sampleRoot == NULL) {
        fprintf(stderr, "KESDATAROOT is not set\n");
        return 2;
    }

    char expected[1024], line[256];
    answers(line, sizeof line);
    lib.kesinfoReload();
    if (strstr(line, "found 1 bands") != line) {
        fprintf(stderr, "the sample root does not answer: %s\n", line);
        return 2;
    }
    snprintf(expected, sizeof expected, "at exit: %s\nat exit, another thread: %s\n", line, line);
    for (int round = 0; round < 40; ++round) {
        struct Run run = inChild(exitWhileBusy);
        expect(run.status == 0 && strcmp(run.out, expected) == 0, "exit while busy", round, &run);
    }

    /* A catalogue that does not parse: every busy thread's lookup faults. */
    char root[] = "/tmp/kesinfo-process-life-XXXXXX";
    char path[256];
    if (mkdtemp(root) == NULL)
        return 2;
    snprintf(path, sizeof path, "%s/common", root);
    mkdir(path, 0700);
    snprintf(path, sizeof path, "%s/common/product.xml", root);
    FILE* broken = fopen(path, "w");
    if (broken == NULL)
        return 2;
    fputs("<products><product", broken);
    fclose(broken);
    setenv("KESDATAROOT", root, 1);
    struct Run single = inChild(oneFault);
    expect(single.status == 1 && strncmp(single.out, "buffered before the fault\n", 26) == 0 &&
               strstr(single.out, "could not open product XML file") != NULL &&
               strstr(single.out, "handler ran\n") != NULL,
           "one fault", 0, &single);
    for (int round = 0; round < 100; ++round) {
        struct Run run = inChild(faultsAtOnce);
        expect(run.status == 1 && strcmp(run.out, single.out) == 0, "faults at once", round, &run);
    }
    remove(path);
    snprintf(path, sizeof path, "%s/common", root);
    rmdir(path);
    rmdir(root);
    setenv("KESDATAROOT", sampleRoot, 1);

    for (int round = 0; round < 4; ++round) {
        struct Run run = inChild(forkWhileBusy);
        expect(run.status == 0 && strcmp(run.out, "forks answered\n") == 0, "fork while busy",
               round, &run);
    }
    if (failures == 0)
        printf("process life: every round as expected\n");
    return failures == 0 ? 0 : 1;
}
