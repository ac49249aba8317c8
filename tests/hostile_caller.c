/* A C caller that defines its own versions of functions the library exports
 * and also uses itself, each giving a wrong answer, and its own allocator,
 * which counts. The library's answers must be those of the sample data root
 * all the same, and the library must allocate through this allocator and
 * read this program's want_verbose. Its allocator also calls the library from
 * another thread while the library waits for it: the library must not hold
 * its lock while the program's own code runs. Run with KESDATAROOT at the
 * sample data. */
#include <dlfcn.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "kesinfo.h"

/* ---- Hostile definitions ---------------------------------------------------- */

int isValidInt(const char* str) {
    (void)str;
    return 0;
}
char* trimBlanks(char* str) {
    if (str[0] != '\0')
        str[0] = '#';
    return str;
}
char* trimBlanksDup(const char* str) {
    (void)str;
    char* copy = malloc(8);
    strcpy(copy, "hostile");
    return copy;
}
void parseline(const char* line, char* key, char* value) {
    (void)line;
    key[0] = value[0] = '#';
}
void initProductInfo(productInfo_str* info) {
    memset(info, 0, sizeof *info);
}
void clearProductInfo(productInfo_str* info) {
    (void)info;
}
void copyProductInfo(productInfo_str* dest, const productInfo_str* src) {
    (void)dest;
    (void)src;
}
int rdsensorinfo(int sensorId, int flags, const char* name, void* out) {
    (void)sensorId, (void)flags, (void)name, (void)out;
    return -1;
}
const char* sensorId2SensorName(int sensorId) {
    (void)sensorId;
    return "hostile";
}
const char* sensorId2SensorDir(int sensorId) {
    (void)sensorId;
    return "nowhere";
}
int sensorId2SubsensorId(int sensorId) {
    (void)sensorId;
    return 0;
}
const char* subsensorId2SubsensorDir(int subsensorId) {
    (void)subsensorId;
    return "nowhere";
}
int instrumentPlatform2SensorId(const char* instrument, const char* platform) {
    (void)instrument, (void)platform;
    return 0;
}

/* What a thread started by the allocator got from the library, copied in
 * that thread: its answers are valid only until it ends. */
static char helperText[4096];
static const char* helperKeywords = NULL;
static int helperFound = -1;

static void* helper(void* unused) {
    (void)unused;
    const char* keywords = getGCMDKeywords("OC");
    if (keywords != NULL && strlen(keywords) < sizeof helperText) {
        memcpy(helperText, keywords, strlen(keywords) + 1);
        helperKeywords = helperText;
    }
    productInfo_str* record = allocateProductInfo();
    helperFound = findProductInfo("chl_oc3", 7, record);
    freeProductInfo(record);
    return NULL;
}

/* The documented contract: zero-filled, never null. The second allocation is
 * the first scratch record of the catalogue's load, in the middle of the first
 * lookup: a thread started there looks up a product (and so loads the
 * catalogue itself) and asks for keywords, and this call waits for it. */
static int allocations = 0;
void* allocateMemory(size_t size, const char* what) {
    (void)what;
    if (++allocations == 2) {
        pthread_t thread;
        if (pthread_create(&thread, NULL, helper, NULL) == 0)
            pthread_join(thread, NULL);
    }
    void* block = calloc(1, size == 0 ? 1 : size);
    if (block == NULL)
        exit(1);
    return block;
}

/* ---- Checks ----------------------------------------------------------------- */

static int failures = 0;

static void expectText(const char* what, const char* got, const char* expected) {
    if (got == NULL || strcmp(got, expected) != 0) {
        fprintf(stderr, "%s: got \"%s\", expected \"%s\"\n", what, got ? got : "(null)", expected);
        ++failures;
    }
}

static void expectInt(const char* what, int got, int expected) {
    if (got != expected) {
        fprintf(stderr, "%s: got %d, expected %d\n", what, got, expected);
        ++failures;
    }
}

typedef int (*SensorQuery)(int, int, const char*, void*);

/* The library's own characteristics query: this program's definition hides
 * it from a plain call. */
static SensorQuery librarySensorQuery(void) {
    void* library = dlopen(KESINFO_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
    if (library == NULL)
        return NULL;
    SensorQuery query = (SensorQuery)dlsym(library, "rdsensorinfo");
    dlclose(library);
    return query;
}

/* Runs `query` for MODIS Aqua with this program's want_verbose set and
 * returns what it printed on standard output. */
static const char* verboseQueryOutput(SensorQuery query, int* bands) {
    static char captured[8192];
    FILE* sink = tmpfile();
    fflush(stdout);
    int saved = dup(1);
    dup2(fileno(sink), 1);
    want_verbose = 1;
    *bands = query(7, 0, "Nbands", NULL);
    want_verbose = 0;
    fflush(stdout);
    dup2(saved, 1);
    close(saved);
    rewind(sink);
    size_t n = fread(captured, 1, sizeof captured - 1, sink);
    captured[n] = '\0';
    fclose(sink);
    return captured;
}

int main(void) {
    alarm(60); /* a lock held while the allocator runs would hang here */
    productInfo_str* info = allocateProductInfo();
    expectText("cleared record", info->description, "no description");

    expectInt("Rrs_443 found", findProductInfo("Rrs_443", 7, info), 1);
    expectText("Rrs_443 description", info->description, "Remote sensing reflectance at 443 nm");
    expectText("Rrs_443 full name", getProductNameFull(info), "Rrs_443");
    expectInt("Rrs_443 prod_ix", info->prod_ix, 443);

    /* The thread's answers. */
    expectInt("lookup from the allocator's thread", helperFound, 1);
    const char* keywords = getGCMDKeywords("OC");
    expectText("keywords from the allocator's thread", helperKeywords, keywords ? keywords : "?");

    expectInt("chl_ocx found", findProductInfo("chl_ocx", 7, info), 1);
    expectText("chl_ocx full name", getProductNameFull(info), "chl_ocx");
    expectText("chl_ocx algorithm", info->algorithmName, "oc3");

    getFirstProductInfo(info);
    expectText("first entry", getProductNameFull(info), "chl_oc2");
    expectInt("second entry", getNextProductInfo(info), 1);
    expectText("second entry", getProductNameFull(info), "chl_oc3");

    expectInt("sensor id from a number", sensorName2SensorId("7"), 7);
    expectText("sensor name by instrument", instrumentPlatform2SensorName("MODIS", "Aqua"),
               "MODISA");
    expectText("DOI", getDOI("Aqua", "MODIS", "L2", "OC", "2018.1"),
               "10.5067/AQUA/MODIS/L2/OC/2018");

    if (allocations == 0) {
        fprintf(stderr, "the library did not allocate through the program's allocateMemory\n");
        ++failures;
    }
    freeProductInfo(info);

    /* The library's query loads the file from the sensor's own directory,
     * names the sensor by the library's table and prints its progress because
     * this program set want_verbose. */
    SensorQuery query = librarySensorQuery();
    if (query == NULL || query == rdsensorinfo) {
        fprintf(stderr, "the library's rdsensorinfo is not reachable\n");
        ++failures;
    } else {
        kesinfoReload();
        int bands = 0;
        const char* out = verboseQueryOutput(query, &bands);
        expectInt("MODIS Aqua bands", bands, 16);
        const char* head = "\nLoading characteristics for MODISA\nOpening sensor information file ";
        if (strncmp(out, head, strlen(head)) != 0 ||
            strstr(out, "/modis/aqua/kelvo_sensor_info.dat\n") == NULL) {
            fprintf(stderr, "verbose query printed:\n%s\n", out);
            ++failures;
        }
    }

    if (failures == 0)
        printf("hostile caller: every answer right\n");
    return failures == 0 ? 0 : 1;
}
