/* A C caller in return mode against a broken data root: a thousand calls of
 * every kind, mixed in a fixed pseudo-random order. Every call must return its
 * "no answer" value (or its answer, for the calls that need no file) with
 * exactly the right kept message, print nothing, and leave nothing behind
 * (valgrind runs this program with the unit tests). */
#define _GNU_SOURCE
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kesinfo.h"

/* mkdtemp replaces the X's in place, so from then on this holds the directory's real name, which
   normalise() searches for in the messages. */
static char root[256];
static int failures = 0;
/* Where this program writes its own findings: standard error as it was before
 * the library's streams were captured. */
static FILE* findings = NULL;

/* Creates a file below the root together with its directories. For
   "modis/aqua/kelvo_sensor_info.dat" the path is cut at each slash in turn, which makes "modis"
   and then "modis/aqua". */
static void writeFile(const char* relative, const char* text) {
    char path[512];
    snprintf(path, sizeof path, "%s/%s", root, relative);
    /* The search starts behind the root and its slash, so the root's own directories, which exist
       already, are not made again. */
    for (char* slash = strchr(path + strlen(root) + 1, '/'); slash != NULL;
         slash = strchr(slash + 1, '/')) {
        *slash = '\0';
        /* The result is not looked at because the directory may be there already, as "common" is
           when the second file is written. */
        mkdir(path, 0700);
        *slash = '/';
    }
    FILE* file = fopen(path, "w");
    fputs(text, file);
    fclose(file);
}

/* Goes from the files to the deepest directories and then up, since rmdir removes empty
   directories only. Any file that main() adds to the root has to be listed here too, or its
   directories and the root stay behind. */
static void removeRoot(void) {
    const char* files[] = {"common/product.xml", "common/GCMDKeywords.xml",
                           "modis/aqua/kelvo_sensor_info.dat"};
    const char* dirs[] = {"common", "modis/aqua", "modis"};
    char path[512];
    for (size_t i = 0; i < sizeof files / sizeof files[0]; ++i) {
        snprintf(path, sizeof path, "%s/%s", root, files[i]);
        unlink(path);
    }
    for (size_t i = 0; i < sizeof dirs / sizeof dirs[0]; ++i) {
        snprintf(path, sizeof path, "%s/%s", root, dirs[i]);
        rmdir(path);
    }
    rmdir(root);
}

/* The message with its source location ("<path>.cpp", and " Line <n>" or
 * " line <n>" after it) replaced by "@", and "{root}" standing for the root. */
static void normalise(const char* message, char* out, size_t size) {
    char located[2048];
    const char* cpp = strstr(message, ".cpp");
    if (cpp == NULL) {
        snprintf(located, sizeof located, "%s", message);
    } else {
        const char* begin = cpp;
        while (begin > message && begin[-1] != ' ')
            --begin;
        const char* end = cpp + 4;
        if (strncmp(end, " Line ", 6) == 0 || strncmp(end, " line ", 6) == 0) {
            end += 6;
            while (*end >= '0' && *end <= '9')
                ++end;
        }
        snprintf(located, sizeof located, "%.*s@%s", (int)(begin - message), message, end);
    }
    size_t used = 0, rootLength = strlen(root);
    /* The margin of 8 leaves room for "{root}", which takes 6 characters and a terminator, so the
       snprintf below is not cut short and used stays inside the buffer. A message that is too long
       is truncated. */
    for (const char* p = located; *p != '\0' && used + 8 < size;) {
        if (strncmp(p, root, rootLength) == 0) {
            used += (size_t)snprintf(out + used, size - used, "{root}");
            p += rootLength;
        } else {
            out[used++] = *p++;
        }
    }
    out[used] = '\0';
}

/* Checks one finished call. The argument got is evaluated before this function runs, so the fault
   read here is the one that the call left. A null expectedMessage demands that no message is kept. */
static void expectCall(int call, const char* what, long got, long expected,
                       const char* expectedMessage) {
    char message[2048] = "(none)";
    const char* kept = kesinfoLastFault();
    if (kept != NULL)
        normalise(kept, message, sizeof message);
    /* Tests the pointer itself, so the placeholder "(none)" serves the report alone and cannot
       pass for a kept message. */
    int messageRight = expectedMessage == NULL
                           ? kept == NULL
                           : kept != NULL && strcmp(message, expectedMessage) == 0;
    if (got != expected || !messageRight) {
        fprintf(findings,
                "call %d, %s: returned %ld (expected %ld), message \"%s\" (expected \"%s\")\n",
                call, what, got, expected, message, expectedMessage ? expectedMessage : "(none)");
        ++failures;
    }
}

static const char* const catalogueFault =
    "@: could not open product XML file = {root}/common/product.xml\n    Start-end tags mismatch";

int main(void) {
    snprintf(root, sizeof root, "%s/kesinfo broken XXXXXX", P_tmpdir);
    if (mkdtemp(root) == NULL)
        return 2;
    /* Each fixture provokes one fault. The catalogue leaves both its tags open, the keyword file
       is well formed but lacks the wanted tag, and the sensor file has no "Nbands" line. The file
       common/doi.xml and the directory seawifs are left out for the "not found" faults. */
    writeFile("common/product.xml", "<products><product name=\"x\">");
    writeFile("common/GCMDKeywords.xml", "<Keywords/>");
    writeFile("modis/aqua/kelvo_sensor_info.dat", "# no band count\nLambda(1) = 412\n");
    setenv("KESDATAROOT", root, 1);

    /* Standard output and standard error go to one file while the calls run. */
    FILE* printed = tmpfile();
    /* Copies of the real streams, taken before the redirection, so that they can be put back for
       the final report. */
    int savedOut = dup(STDOUT_FILENO), savedErr = dup(STDERR_FILENO);
    findings = fdopen(dup(STDERR_FILENO), "w");
    if (printed == NULL || savedOut < 0 || savedErr < 0 || findings == NULL)
        return 2;
    /* Unbuffered, so a finding is out at once even if a later call ends the process. */
    setvbuf(findings, NULL, _IONBF, 0);
    /* Text still buffered from before would otherwise be written to the capture file and count as
       printed by the calls. */
    fflush(stdout);
    dup2(fileno(printed), STDOUT_FILENO);
    dup2(fileno(printed), STDERR_FILENO);

    /* The call returns the mode it replaces, so this also checks that a program starts in exit
       mode. */
    if (kesinfoSetFaultMode(KESINFO_FAULT_RETURN) != KESINFO_FAULT_EXIT)
        ++failures;
    productInfo_str* record = allocateProductInfo();

    unsigned state = 12345u;
    for (int call = 0; call < 1000; ++call) {
        /* Unsigned arithmetic wraps, so the sequence is the same on each run. The case is taken
           from the upper bits because the low bits of such a generator repeat after short periods.
           With a 32-bit unsigned the first state is 3554416254; shifted by 16 it is 54236, which
           leaves 8 modulo 12, so the run starts with sensorName2SensorId. */
        state = state * 1103515245u + 12345u;
        switch ((state >> 16) % 12) {
        case 0:
            expectCall(call, "findProductInfo", findProductInfo("Rrs_443", 7, record), 0,
                       catalogueFault);
            break;
        case 1:
            getFirstProductInfo(record);
            expectCall(call, "getFirstProductInfo", 0, 0, catalogueFault);
            break;
        case 2:
            /* No message may be kept here even when the call before it failed: a kept message
               belongs to the latest call and must not linger. */
            expectCall(call, "getNextProductInfo", getNextProductInfo(record), 0, NULL);
            break;
        case 3:
            expectCall(call, "rdsensorinfo without Nbands", rdsensorinfo(7, 0, "Nbands", NULL), -1,
                       "-E- @: error find Nbands in {root}/modis/aqua/kelvo_sensor_info.dat.");
            break;
        case 4:
            expectCall(call, "rdsensorinfo without a file", rdsensorinfo(0, 0, "Nbands", NULL), -1,
                       "-E- @: unable to open {root}/seawifs/kelvo_sensor_info.dat for reading");
            break;
        case 5:
            expectCall(call, "getDOI", getDOI("Aqua", "MODIS", "L2", "OC", "2018") != NULL, 0,
                       "-E- @: Can not load {root}/common/doi.xml.  File was not found");
            break;
        case 6:
            expectCall(call, "getGCMDKeywords", getGCMDKeywords("OC") != NULL, 0,
                       "-E- @: could not find GCMDKeywords tag in XML file = "
                       "{root}/common/GCMDKeywords.xml");
            break;
        case 7:
            /* The message is about the missing default algorithm and not about the broken
               catalogue, which the same function reports for "Rrs_443". */
            expectCall(call, "findProductInfo chl_ocx", findProductInfo("chl_ocx", 3, record), 0,
                       "@: need a default chlorophyll algorithm for this sensor");
            break;
        case 8:
            expectCall(call, "sensorName2SensorId", sensorName2SensorId("MODISA"), 7, NULL);
            break;
        case 9: {
            productInfo_str* info = allocateProductInfo();
            expectCall(call, "allocateProductInfo", info != NULL, 1, NULL);
            /* Freed in the same step, so that repeated allocations leave nothing for valgrind to
               find. */
            freeProductInfo(info);
            break;
        }
        case 10:
            kesinfoReload();
            expectCall(call, "kesinfoReload", 0, 0, NULL);
            break;
        default:
            expectCall(call, "rdsensorinfo with a bad id", rdsensorinfo(99, 0, "Nbands", NULL), -1,
                       "-E- @: 99 is not a valid sensor id.");
            /* Comes directly after a call that kept a message, so the empty result below shows
               that clearing works. */
            kesinfoClearFault();
            expectCall(call, "kesinfoClearFault", 0, 0, NULL);
            break;
        }
    }
    /* The record that every failed call was given is still the cleared one. */
    if (strcmp(record->description, "no description") != 0 || record->prod_ix != -1)
        ++failures;
    freeProductInfo(record);

    /* Must happen while the descriptors still point at the capture file. Flushed after the
       restore, the text would go to the real streams and escape the check below. */
    fflush(stdout);
    fflush(stderr);
    dup2(savedOut, STDOUT_FILENO);
    dup2(savedErr, STDERR_FILENO);
    close(savedOut);
    close(savedErr);
    fclose(findings);
    /* The position at the end of the file is its length, so anything other than 0 means that some
       call printed. */
    if (fseek(printed, 0, SEEK_END) != 0 || ftell(printed) != 0) {
        fprintf(stderr, "the calls printed %ld bytes\n", ftell(printed));
        ++failures;
    }
    fclose(printed);

    removeRoot();
    /* Status 1 stands for wrong answers, while 2 above means that the set-up failed and nothing
       was tested. */
    if (failures != 0) {
        fprintf(stderr, "%d calls answered wrongly\n", failures);
        return 1;
    }
    return 0;
}
