/* The library across a process's life, from a C program that reaches it
 * either linked normally or loaded by dlopen (built both ways), over many
 * rounds, each round a forked child whose status and output are checked:
 * - exit while other threads are in calls (lookups, reloads, characteristics,
 *   DOIs), with an atexit handler that calls the library from the exiting
 *   thread and from a thread of its own: status 0 and the handler's answers;
 * - several threads meeting a fault at once in exit mode: one message, status
 *   1, and the program's atexit handler and buffered output intact;
 * - fork while another thread is in a call: the child answers at once;
 * - fork while threads end and give their per-thread storage back: the child
 *   answers at once, from a thread of its own too;
 * - the first call of the process, and the first call of a new thread, with
 *   the heap exhausted: an allocation failure like any other (exit mode: the
 *   message and status 1; return mode: no answer and the kept message), never
 *   an abort; the same for a call that meets the exhausted heap after the
 *   thread's first call (which allocated nothing the second needs, and threw
 *   nothing), whose fault is the thread's first throw. These rounds run
 *   before the program's first call of its own.
 * Run with KESDATAROOT at the sample data; argument 1 is the library's path
 * for the dlopen build. scripts/test runs both builds under ThreadSanitizer
 * too, where the rounds adapt as said at each. */
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "kesinfo.h"

/* ---- Under ThreadSanitizer ---------------------------------------------------- */

#if defined(__SANITIZE_THREAD__)
#define UNDER_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define UNDER_TSAN 1
#endif
#endif

#ifdef UNDER_TSAN
/* ThreadSanitizer sleeps a second in every exit that leaves other threads
 * alive (atexit_sleep_ms), after every handler has run: 141 children exit so
 * here, which would add minutes, while the races these rounds look for are
 * with the handlers, before it. A TSAN_OPTIONS that names the flag wins. */
const char* __tsan_default_options(void);
const char* __tsan_default_options(void) {
    return "atexit_sleep_ms=0";
}
#endif

/* ---- The library's entry points, wherever they come from -------------------- */

static struct {
    int (*findProductInfo)(const char*, int, productInfo_str*);
    productInfo_str* (*allocateProductInfo)(void);
    void (*freeProductInfo)(productInfo_str*);
    const char* (*getDOI)(const char*, const char*, const char*, const char*, const char*);
    int (*rdsensorinfo)(int, int, const char*, void*);
    void (*kesinfoReload)(void);
    int (*kesinfoSetFaultMode)(int);
    const char* (*kesinfoLastFault)(void);
} lib;

#ifndef KESINFO_LINKED
static void* libraryHandle = NULL; /* the dlopen build's own handle, and its path */
static const char* libraryPath = NULL;
#endif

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
    lib.kesinfoLastFault = kesinfoLastFault;
#else
    void* handle = RTLD_DEFAULT;
    if (library != NULL) {
        handle = libraryHandle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
        libraryPath = library;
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
    BIND(kesinfoLastFault);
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

/* The sanitizers cannot start a thread in a child forked while other threads
 * start and end: ThreadSanitizer refuses outright ("starting new threads
 * after multi-threaded fork is not supported", and the child dies), and
 * AddressSanitizer's thread registry may be held by a thread that was
 * starting or ending. The child then answers from the forking thread only. */
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
#define THREADS_AFTER_FORK 0
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer) || __has_feature(address_sanitizer)
#define THREADS_AFTER_FORK 0
#endif
#endif
#ifndef THREADS_AFTER_FORK
#define THREADS_AFTER_FORK 1
#endif

/* Threads that each make one call and end, one after another, until told. */
static atomic_int churnEnds;

static void* churn(void* unused) {
    (void)unused;
    while (!atomic_load(&churnEnds)) {
        char line[256];
        pthread_t thread;
        if (pthread_create(&thread, NULL, answerInThread, line) == 0)
            pthread_join(thread, NULL);
    }
    return NULL;
}

static void forkWhileThreadsEnd(void) {
    pthread_t churning[3];
    for (int i = 0; i < 3; ++i)
        if (pthread_create(&churning[i], NULL, churn, NULL) != 0)
            exit(3);
    for (int round = 0; round < 50; ++round) {
        usleep((useconds_t)(round % 5) * 100);
        pid_t pid = fork();
        if (pid == 0) {
            alarm(5); /* a child that inherited a held lock would hang */
            /* The forking thread's first call takes a block from the list
             * the child inherited, as does the child's own thread. */
            char here[256], there[256] = "no thread";
            answers(here, sizeof here);
            pthread_t thread;
            if (!THREADS_AFTER_FORK)
                strcpy(there, here);
            else if (pthread_create(&thread, NULL, answerInThread, there) == 0)
                pthread_join(thread, NULL);
            _exit(strstr(here, "found 1 bands") == here && strcmp(here, there) == 0 ? 0 : 1);
        }
        int status;
        if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            printf("forked child %d: status %d\n", round, status);
            fflush(stdout);
            _exit(1);
        }
    }
    atomic_store(&churnEnds, 1);
    for (int i = 0; i < 3; ++i)
        pthread_join(churning[i], NULL);
    printf("forks answered\n");
    fflush(stdout);
    _exit(0);
}

/* ---- The first calls with the heap exhausted --------------------------------- */

/* The address-space cap cannot hold a sanitizer's own mappings. */
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define HEAP_ROUNDS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define HEAP_ROUNDS 0
#endif
#endif
#ifndef HEAP_ROUNDS
#define HEAP_ROUNDS 1
#endif

/* Every block the heap still gave, chained through the blocks themselves. */
static void* hoard = NULL;
static struct rlimit roomy;

/* Caps the address space at what is mapped now and takes every block the
 * heap still holds: from then on every allocation fails, the library's, the
 * C++ runtime's and stdio's alike, as in a process whose heap is exhausted.
 * Allocates nothing itself. */
static void exhaustHeap(void) {
    char text[64];
    int fd = open("/proc/self/statm", O_RDONLY);
    ssize_t got = fd >= 0 ? read(fd, text, sizeof text - 1) : -1;
    if (fd >= 0)
        close(fd);
    if (got <= 0)
        _exit(4);
    text[got] = '\0';
    struct rlimit capped;
    if (getrlimit(RLIMIT_AS, &roomy) != 0)
        _exit(4);
    capped = roomy;
    capped.rlim_cur = (rlim_t)strtoul(text, NULL, 10) * (rlim_t)sysconf(_SC_PAGESIZE);
    if (setrlimit(RLIMIT_AS, &capped) != 0)
        _exit(4);
    for (size_t size = (size_t)1 << 20; size >= sizeof(void*); size /= 2) {
        void* block;
        while ((block = malloc(size)) != NULL) {
            *(void**)block = hoard;
            hoard = block;
        }
    }
}

/* Gives back what exhaustHeap took. */
static void releaseHeap(void) {
    while (hoard != NULL) {
        void* next = *(void**)hoard;
        free(hoard);
        hoard = next;
    }
    setrlimit(RLIMIT_AS, &roomy);
}

/* A call that reads a data file and hands out a result of the thread's own,
 * and the message it kept; printed unbuffered, since stdio cannot allocate. */
static void firstCall(void) {
    const char* doi = lib.getDOI("Aqua", "MODIS", "L2", "OC", "2022");
    const char* fault = lib.kesinfoLastFault();
    printf("answer %s, kept %s\n", doi != NULL ? doi : "(null)", fault != NULL ? fault : "(none)");
}

static int startLine[2];
static int calledBefore;

static void* firstCallOfAThread(void* unused) {
    (void)unused;
    char go;
    if (read(startLine[0], &go, 1) != 1)
        _exit(5);
    if (calledBefore) {
        /* The thread's first call gave it a malloc arena of its own, which
         * only the thread itself can exhaust. */
        lib.kesinfoReload();
        exhaustHeap();
    }
    firstCall();
    return NULL;
}

/* The first call of the process (or of a thread started before the heap ran
 * out, which has never called), or with `before` its call after a reload,
 * then, in return mode, the same call once the heap is back. */
static void exhaustedCall(int returnMode, int inThread, int before) {
    setvbuf(stdout, NULL, _IONBF, 0);
    if (returnMode)
        lib.kesinfoSetFaultMode(KESINFO_FAULT_RETURN); /* allocates nothing */
    calledBefore = before;
    pthread_t thread;
    if (inThread &&
        (pipe(startLine) != 0 || pthread_create(&thread, NULL, firstCallOfAThread, NULL) != 0))
        _exit(3);
    if (before && !inThread)
        lib.kesinfoReload();
    if (!(before && inThread))
        exhaustHeap();
    if (inThread) {
        if (write(startLine[1], "g", 1) != 1 || pthread_join(thread, NULL) != 0)
            _exit(3);
    } else {
        firstCall();
    }
    releaseHeap();
    firstCall();
}

static void exitModeFirstCall(void) {
    exhaustedCall(0, 0, 0);
}
static void exitModeFirstCallOfAThread(void) {
    exhaustedCall(0, 1, 0);
}
static void returnModeFirstCall(void) {
    exhaustedCall(1, 0, 0);
}
static void returnModeFirstCallOfAThread(void) {
    exhaustedCall(1, 1, 0);
}
static void exitModeSecondCall(void) {
    exhaustedCall(0, 0, 1);
}
static void exitModeSecondCallOfAThread(void) {
    exhaustedCall(0, 1, 1);
}
static void returnModeSecondCall(void) {
    exhaustedCall(1, 0, 1);
}
static void returnModeSecondCallOfAThread(void) {
    exhaustedCall(1, 1, 1);
}

static int failures = 0;

/* ---- dlclose ------------------------------------------------------------------ */

#ifndef KESINFO_LINKED
static int toThread[2], fromThread[2];

static void* answerThenWait(void* unused) {
    (void)unused;
    char line[256], go;
    answers(line, sizeof line);
    if (write(fromThread[1], "a", 1) != 1 || read(toThread[0], &go, 1) != 1)
        exit(4);
    return NULL;
}

/* A thread that called the library ends after the program closed its only
 * handle: the library stays loaded, so the end of the thread, which gives its
 * block back through the library's code, finds that code. */
static void threadEndsAfterDlclose(void) {
    pthread_t thread;
    char answered;
    if (pipe(toThread) != 0 || pipe(fromThread) != 0 ||
        pthread_create(&thread, NULL, answerThenWait, NULL) != 0 ||
        read(fromThread[0], &answered, 1) != 1)
        exit(3);
    int closed = dlclose(libraryHandle);
    void* still = dlopen(libraryPath, RTLD_NOW | RTLD_NOLOAD);
    printf("closed %d, still loaded %s\n", closed, still != NULL ? "yes" : "no");
    if (write(toThread[1], "g", 1) != 1 || pthread_join(thread, NULL) != 0)
        exit(3);
    printf("thread ended\n");
    fflush(stdout);
}
#endif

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

    /* Before any call of this process's own: each child's call is its first. */
    if (HEAP_ROUNDS) {
        static const char recovered[] = "answer (null), kept -E- out of memory\n"
                                        "answer 10.5067/AQUA/MODIS/L2/OC/2022, kept (none)\n";
        static const struct {
            const char* what;
            void (*body)(void);
            int status;
            const char* out;
        } heapRounds[] = {
            {"exit mode, the process's first call", exitModeFirstCall, 1, "-E- out of memory\n"},
            {"exit mode, a thread's first call", exitModeFirstCallOfAThread, 1,
             "-E- out of memory\n"},
            {"return mode, the process's first call", returnModeFirstCall, 0, recovered},
            {"return mode, a thread's first call", returnModeFirstCallOfAThread, 0, recovered},
            {"exit mode, the process's second call", exitModeSecondCall, 1, "-E- out of memory\n"},
            {"exit mode, a thread's second call", exitModeSecondCallOfAThread, 1,
             "-E- out of memory\n"},
            {"return mode, the process's second call", returnModeSecondCall, 0, recovered},
            {"return mode, a thread's second call", returnModeSecondCallOfAThread, 0, recovered},
        };
        for (int round = 0; round < 5; ++round)
            for (size_t i = 0; i < sizeof heapRounds / sizeof heapRounds[0]; ++i) {
                struct Run run = inChild(heapRounds[i].body);
                expect(run.status == heapRounds[i].status &&
                           strcmp(run.out, heapRounds[i].out) == 0,
                       heapRounds[i].what, round, &run);
            }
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
    for (int round = 0; round < 4; ++round) {
        struct Run run = inChild(forkWhileThreadsEnd);
        expect(run.status == 0 && strcmp(run.out, "forks answered\n") == 0,
               "fork while threads end", round, &run);
    }
#ifndef KESINFO_LINKED
    if (libraryHandle != NULL)
        for (int round = 0; round < 4; ++round) {
            struct Run run = inChild(threadEndsAfterDlclose);
            expect(run.status == 0 &&
                       strcmp(run.out, "closed 0, still loaded yes\nthread ended\n") == 0,
                   "a thread ends after dlclose", round, &run);
        }
#endif
    if (failures == 0)
        printf("process life: every round as expected\n");
    return failures == 0 ? 0 : 1;
}
