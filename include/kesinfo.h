/* kesinfo: sensor, product-catalogue, DOI and science-keyword lookups for
 * ocean-colour processing programs. C-compatible interface (C11 and C++).
 *
 * Faults in the data (a missing or unreadable file, a missing element, an
 * illegal value, a sensor without a default chlorophyll product, an exhausted
 * heap) are handled in one of two modes, chosen by the caller:
 * - KESINFO_FAULT_EXIT (the default): the message goes to standard output and
 *   the process ends with status 1; the characteristics query prints its
 *   message (a file that cannot be opened on standard error) and returns -1.
 * - KESINFO_FAULT_RETURN: no fault message is printed and the process never
 *   ends; the call returns its "no answer" value, given below for each entry
 *   point as "Fault: ...", and kesinfoLastFault() gives the message. All other
 *   output (the record print, verbose progress) is the same in both modes.
 * A characteristics failure met inside a product lookup is kept too, and the
 * lookup goes on as in exit mode. Library-owned results of earlier calls stay
 * valid after a fault; a catalogue that failed to load is read again by the
 * next call; a walk that met a fault answers 0 until it is started again.
 *
 * Null pointers are answered, never followed. Where a null has an answer of
 * its own (the registry's names give -1 or null, rdsensorinfo without `out`
 * takes a null name as "Nbands", freeProductInfo does nothing, as free() does,
 * printProductInfo prints a null name as a null field), that answer stands in
 * both modes. Every other entry point that is given a null where it needs a
 * pointer returns its "no answer" value (the "Fault:" value below): silently
 * in exit mode, and in return mode with a kept fault that names the argument
 * ("-E- findProductInfo: info is a null pointer"). getDOI and getGCMDKeywords
 * look at each argument only when their search reaches it, as ever, and
 * getFirstProductInfo at its record once the catalogue is loaded.
 *
 * Threads. Every call from outside the library is atomic: one library-wide
 * lock is taken for its whole length (the registry's conversions, which keep
 * no state, take none), released before the process ends on a fault and while
 * the program's own allocateMemory runs. A library-owned result is the calling
 * thread's: the buffer of getProductNameFull and the answers of getDOI and
 * getGCMDKeywords stay valid until the same thread's next call that rewrites
 * them, or until that thread ends (like a per-thread strerror buffer): a
 * thread that ends gives its storage back, emptied, to the next thread that
 * starts, so the memory grows with the threads alive at once, never with the
 * threads ever started. Copy a result that another thread must read after
 * this one ends. A thread's first call takes the thread's own storage (one
 * an ended thread gave back, else allocated), loaded by dlopen or not; when
 * the heap cannot give it, that call faults with "-E- out of memory" and the
 * next one tries again. The
 * process-wide state is never destroyed, not even at exit, so a thread still
 * in a call while another ends the process, or an atexit handler that calls
 * the library, reads no destroyed object. In exit mode the first fault ends
 * the process; any other thread that meets a fault meanwhile waits for that
 * end, so the message is printed once. A fork waits for the call in progress
 * (the lock is taken before it and released after it in parent and child), so
 * a child forked at any moment starts with a free lock and the parent's state.
 * kesinfoSetDataRoot switches the root under the same lock. What
 * stays shared by every thread:
 * - the one catalogue walk: getFirstProductInfo, getNextProductInfo and
 *   findProductInfo move the same cursor, so a walk interleaved with other
 *   threads' walks or lookups continues from wherever they left it;
 * - the one loaded sensor: the pointers that rdsensorinfo stores for
 *   "Nbands", "NbandsIR" and "NbandsVIS" point at the counts of whichever
 *   sensor a thread asked for last (the band arrays are each load's own and
 *   stay valid);
 * - want_verbose, which the program sets and the lookup saves, clears and
 *   restores around its characteristics queries; set it while no other
 *   thread is in a call.
 * The fault mode is the process's; the kept fault is per thread. */
#ifndef KESINFO_H
#define KESINFO_H

#include "kesinfo_export.h"
#include "kesinfo_utilities.h"
#include "kesinfo_version.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The version of the loaded library, "MAJOR.MINOR.PATCH"; compare it with
 * KESINFO_VERSION_STRING, the version of this header. No fault. */
KESINFO_API const char* kesinfoVersion(void);

/* ---- Fault modes ------------------------------------------------------------ */

#define KESINFO_FAULT_EXIT 0
#define KESINFO_FAULT_RETURN 1

/* The kinds of the kept message (kesinfoLastFaultKind). A fault made the call
 * give its "Fault:" value below: every entry point that keeps a message keeps
 * this kind, rdsensorinfo's own failure and the band questions' included. A
 * report is a characteristics failure that a product lookup (findProductInfo,
 * and compareAlgorithmHeader of kesinfo_catalogue.hpp) survives:
 * KESINFO_KEPT_REPORT when the lookup still answered (findProductInfo found
 * the entry: 1), KESINFO_KEPT_REPORT_NO_ANSWER when it found nothing (0).
 * The calls over the catalogue's names that read a sensor's bands
 * (kesinfoSensorProducts, kesinfoNearMiss) and the questions about a
 * sensor's file (kesinfoCharacteristicsFile, kesinfoDataFile) keep that
 * failure as a report too: KESINFO_KEPT_REPORT_NO_ANSWER beside their
 * "Fault:" value, KESINFO_KEPT_REPORT beside an answer. */
#define KESINFO_KEPT_NONE 0
#define KESINFO_KEPT_REPORT 1
#define KESINFO_KEPT_REPORT_NO_ANSWER 2
#define KESINFO_KEPT_FAULT 3

/* Sets the fault mode of the whole process; returns the previous mode, or -1
 * (changing nothing) for a value that is not a mode. */
KESINFO_API int kesinfoSetFaultMode(int mode);
/* The message of the fault kept for this thread, without its final line feed;
 * null when there is none. Each entry point called by the program clears it on
 * entry; it stays valid until this thread's next call into the library. */
KESINFO_API const char* kesinfoLastFault(void);
/* The kind of the message that kesinfoLastFault() gives: a KESINFO_KEPT_
 * value, KESINFO_KEPT_NONE when there is none. The same in both modes (in exit
 * mode a fault other than rdsensorinfo's ends the process first); like the
 * message, it leaves the kept message as it is. No fault. */
KESINFO_API int kesinfoLastFaultKind(void);
/* Forgets the fault kept for this thread. */
KESINFO_API void kesinfoClearFault(void);
/* Why this thread's last call could not open a data file, which its message
 * may only call "File was not found": the errno of the open (EACCES, ELOOP,
 * EMFILE, ENOENT...), and its path copied into `path` (at most `size` bytes,
 * always terminated; may be null). A cause other than a missing file is kept
 * over later misses of the same call. 0, and an empty path, when the call
 * opened every data file it tried. Cleared with the kept message; no fault. */
KESINFO_API int kesinfoLastOpenError(char* path, size_t size);
/* Forgets the loaded catalogue, ends the walk and forgets the sensor whose
 * characteristics are loaded and the tables kept between calls, so that the
 * next call reads the data root as it is then. Arrays already handed out stay
 * valid. No fault. */
KESINFO_API void kesinfoReload(void);
/* Sets the size limit of the XML data files (the catalogue, the DOI and the
 * keyword tables) for the whole process, in bytes; 0 or less sets none, which
 * is the default. A file past the limit is a fault of the call that loads it
 * ("... is larger than N bytes"), found before its text is read. Returns the
 * previous limit, 0 for none. No fault. */
KESINFO_API long long kesinfoSetMaxFileSize(long long bytes);
/* Chooses `path` as the data root of the whole process, in place of
 * KESDATAROOT (used unchanged, as KESDATAROOT's value is), then reloads as
 * kesinfoReload does, all under the library-wide lock: calls of other threads
 * see the old root or the new one, never a mix. Null goes back to KESDATAROOT,
 * which is then read at each use as before. Returns 0.
 * Fault: -1 (out of memory), the root chosen before unchanged. */
KESINFO_API int kesinfoSetDataRoot(const char* path);

/* ---- Product record ---------------------------------------------------- */

/* One catalogue entry: a product as one algorithm produces it. Every non-null
 * string field is a separate heap block owned by the record. */
typedef struct productInfo_str {
    char* description;
    char* units;
    char* palette;
    char* paramDesignator;
    int paramWaveMin;
    int paramWaveMax;
    char* standardName;
    char* category;
    char* dataType;
    char* prefix;
    char* suffix;
    char* algorithmName;
    char* productName;
    int cat_ix;
    int prod_ix;
    int rank;
    double fillValue;
    double validMin;
    double validMax;
    char* displayScale;
    double displayMin;
    double displayMax;
    double scaleFactor;
    double addOffset;
    char* reference;
    char* comment;
    char* titleFormat;
} productInfo_str;

/* A record that a fault interrupts (an exhausted heap) holds valid strings,
 * some old, some new: it can be used, cleared and freed. */

/* Zeroes caller storage (releasing nothing) and clears it. Fault: returns. */
KESINFO_API void initProductInfo(productInfo_str* info);
/* New cleared record on the heap; release with freeProductInfo. Fault: null. */
KESINFO_API productInfo_str* allocateProductInfo(void);
/* Releases the record's strings and the record itself; nothing for null.
 * No fault. */
KESINFO_API void freeProductInfo(productInfo_str* info);
/* Releases the record's strings and gives every field its cleared value.
 * Fault: returns. */
KESINFO_API void clearProductInfo(productInfo_str* info);
/* Makes `dest` a deep copy of `src`. Fault: returns. */
KESINFO_API void copyProductInfo(productInfo_str* dest, const productInfo_str* src);
/* Prints the record as 28 "key=value" lines on standard output. Fault (a
 * null record): returns. */
KESINFO_API void printProductInfo(const char* productNameFull, const productInfo_str* info);
/* The record's full product name, in a buffer of the calling thread that its
 * next call rewrites. Fault (a null record): null. */
KESINFO_API char* getProductNameFull(const productInfo_str* info);

/* ---- Catalogue walk and lookup ----------------------------------------- */

/* Loads the catalogue if needed and copies its first entry into `info`.
 * Fault: returns, `info` untouched unless the heap ran out while copying. */
KESINFO_API void getFirstProductInfo(productInfo_str* info);
/* Copies the next entry into `info`; 0 when there is none. Fault: 0. */
KESINFO_API int getNextProductInfo(productInfo_str* info);
/* Finds the entry that a full product name denotes for a sensor; 1 found, 0 not.
 * Fault: 0. A characteristics failure met on the way (the sensor's file is
 * missing, say) is kept, not returned: as KESINFO_KEPT_REPORT when the lookup
 * then found the entry all the same, as KESINFO_KEPT_REPORT_NO_ANSWER when it
 * found none. */
KESINFO_API int findProductInfo(const char* productName, int sensorId, productInfo_str* info);

/* The names the catalogue answers to, for programs that list or explain
 * them. The calls that take a product name or a sensor walk the whole
 * catalogue once (meeting the walk's faults) and leave the walk ended, as a
 * walk past the last entry leaves it; their lists are the calling thread's,
 * valid until its next call of the same function. */

/* The kind of a field of productInfo_str. */
#define KESINFO_FIELD_TEXT 0   /* char* */
#define KESINFO_FIELD_INT 1    /* int */
#define KESINFO_FIELD_DOUBLE 2 /* double */
/* The number of fields of productInfo_str (27). No fault. */
KESINFO_API int kesinfoRecordFieldCount(void);
/* Field `index` of productInfo_str, from 0 in the record's order: its name,
 * with its KESINFO_FIELD_ kind in *type and its offset in the record in
 * bytes in *offset (either may be null, and is then left alone); null for an
 * index outside the record. The name is the library's and is never freed.
 * No fault. */
KESINFO_API const char* kesinfoRecordField(int index, int* type, size_t* offset);
/* sizeof(productInfo_str) in the library. No fault. */
KESINFO_API size_t kesinfoRecordSize(void);

/* The kind of names a catalogue entry answers to, by its paramDesignator. */
#define KESINFO_ENTRY_FIXED 0      /* one name, "none": prefix then suffix */
#define KESINFO_ENTRY_PARAMETER 1  /* any integer between them: "band", "int", any other */
#define KESINFO_ENTRY_WAVELENGTH 2 /* a sensor's band inside the window: "wave" */
/* The KESINFO_ENTRY_ kind of the record's entry. Fault (a null record): -1. */
KESINFO_API int kesinfoEntryKind(const productInfo_str* info);
/* The names the record's entry answers to, as one pattern: the prefix and
 * suffix around nothing, "<wave MIN-MAX>" or "<DESIGNATOR>" by its kind
 * ("chl_oc3", "Rrs_<wave 400-725>", "x_<int>"); a null prefix or suffix
 * counts as empty. The text is the calling thread's, valid until its next
 * call of this function. Fault (a null record): null. */
KESINFO_API const char* kesinfoEntryPattern(const productInfo_str* info);

/* The full product names that the sensor supports, each with the walk
 * position (from 0) of the entry that findProductInfo answers it with: an
 * entry of one name gives it unless an earlier entry answers it; a wavelength
 * entry gives its name at each of the sensor's band wavelengths (rounded,
 * infrared bands included, in band order, each once) inside its window,
 * unless an earlier entry answers it; an entry of another parameter gives its
 * pattern (kesinfoEntryPattern); last comes "chl_ocx" when the sensor has a
 * default chlorophyll product that an entry answers. In the walk's order.
 * Returns their number; read them with kesinfoSensorProduct. Fault: -1, also
 * when the sensor's characteristics cannot be read (in exit mode too, after
 * rdsensorinfo's own message, as rdsensorinfo answers). */
KESINFO_API int kesinfoSensorProducts(int sensorId);
/* Name `index` of this thread's last kesinfoSensorProducts list, with the
 * entry's walk position in *entry and 1 in *isPattern for a pattern, else 0
 * (either may be null); null outside the list. Valid until this thread's next
 * kesinfoSensorProducts. No fault. */
KESINFO_API const char* kesinfoSensorProduct(int index, int* entry, int* isPattern);

/* What a full product name needs of a sensor, by the first entry that it
 * could denote (a wavelength outside an entry's window denotes none). */
#define KESINFO_NAME_NO_ENTRY 0            /* no entry could answer it */
#define KESINFO_NAME_SENSORLESS 1          /* no sensor: its entry takes none */
#define KESINFO_NAME_WAVELENGTH 2          /* it carries a wavelength: a sensor's bands */
#define KESINFO_NAME_DEFAULT_CHLOROPHYLL 3 /* "chl_ocx": a sensor's default product */
/* The KESINFO_NAME_ need of the name. Fault: -1. */
KESINFO_API int kesinfoNameKind(const char* productName);

/* Why findProductInfo finds no entry for a name, and the items that say it:
 * - KESINFO_MISS_UNEXPLAINED: no items;
 * - KESINFO_MISS_NEAREST_BANDS: the one or two of the sensor's bands nearest
 *   the name's wavelength inside the window of the first entry whose window
 *   holds it, ascending, as text;
 * - KESINFO_MISS_NO_BAND: that entry's pattern, when no band of the sensor
 *   lies in its window;
 * - KESINFO_MISS_OUTSIDE_WINDOW: the wavelength as text, then the pattern of
 *   the first entry that the rest of the name fits, whose window it is
 *   outside;
 * - KESINFO_MISS_SIMILAR_NAMES: up to 3 names of a similar spelling among the
 *   sensor's names (sensorId -1: the entries at the numbers the name holds). */
#define KESINFO_MISS_UNEXPLAINED 0
#define KESINFO_MISS_NEAREST_BANDS 1
#define KESINFO_MISS_NO_BAND 2
#define KESINFO_MISS_OUTSIDE_WINDOW 3
#define KESINFO_MISS_SIMILAR_NAMES 4
/* The KESINFO_MISS_ explanation of a miss of `productName` for `sensorId`
 * (-1: none; the bands are then never asked), with the number of its items in
 * *count (may be null); read them with kesinfoNearMissItem. A sensor whose
 * characteristics cannot be read has no bands for the similar names, as in
 * a lookup: the failure is kept, not returned. Fault: -1, also when the
 * bands that the answer needs cannot be read. */
KESINFO_API int kesinfoNearMiss(const char* productName, int sensorId, int* count);
/* Item `index` of this thread's last kesinfoNearMiss; null outside. Valid
 * until this thread's next kesinfoNearMiss. No fault. */
KESINFO_API const char* kesinfoNearMissItem(int index);

/* ---- Sensor registry ----------------------------------------------------- */
/* Built-in tables only: none of these meets a fault. */

/* The built-in table of sensors 0 to 36. The conversions from an id return
 * null (-1 for an id) for an id outside 0..36; every string is the table's
 * own and is never freed. */

/* Short sensor name, such as "MODISA" for 7. */
KESINFO_API const char* sensorId2SensorName(int sensorId);
/* Instrument name, such as "MODIS" for 6 and 7. */
KESINFO_API const char* sensorId2InstrumentName(int sensorId);
/* Platform (spacecraft) name, such as "Aqua" for 7. */
KESINFO_API const char* sensorId2PlatformName(int sensorId);
/* Data directory below the data root, such as "modis" for 6 and 7. */
KESINFO_API const char* sensorId2SensorDir(int sensorId);
/* Subsensor id (0..12) of the sensor, or -1 when it has none. */
KESINFO_API int sensorId2SubsensorId(int sensorId);
/* Subsensor directory below the sensor's, such as "aqua"; null outside 0..12. */
KESINFO_API const char* subsensorId2SubsensorDir(int subsensorId);
/* Sensor id for a sensor name (case ignored), the aliases "hmodisa" and
 * "hmodist", or an id number "0" to "36"; -1 otherwise and for null. */
KESINFO_API int sensorName2SensorId(const char* name);
/* Sensor id of the first row whose instrument equals `instrument` (case
 * ignored) and whose platform name occurs anywhere in `platform` (a substring
 * match, case ignored): "MODIS" with "Aqua-1 L1B" gives 7. -1 when none does
 * or either is null. */
KESINFO_API int instrumentPlatform2SensorId(const char* instrument, const char* platform);
/* The same search; the matching row's sensor name, or null. */
KESINFO_API const char* instrumentPlatform2SensorName(const char* instrument, const char* platform);
/* The sensors that `name` stands for: the one that sensorName2SensorId finds
 * when it finds one, else every sensor that has `name` (case ignored) among
 * the names people use for it or its platform ("SNPP" and "Suomi-NPP" for
 * VIIRSN, "NOAA-20" and "JPSS-1" for VIIRSJ1, "S3A" for OLCIS3A, "Aqua" for
 * MODISA, "Terra" for MODIST and MISR, "PACE" for OCI, SPEXONE and HARP2), in
 * id order. Returns their number and stores the first `capacity` ids in
 * `ids` (which may be null when `capacity` is 0); 0 for none and for a null
 * name. Fault (a negative capacity, null ids with a positive one): -1. */
KESINFO_API int kesinfoSensorsOfAlias(const char* name, int* ids, int capacity);

/* ---- Sensor characteristics --------------------------------------------- */

/* Bit of rdsensorinfo's flags: read the sensor's file from the evaluation
 * tree, <data root>/eval/<sensor dir>/..., instead of <data root>/<sensor
 * dir>/.... It matters only when the call loads a file: the loaded sensor is
 * known by its id alone. */
#define KESINFO_EVAL_TREE 0x20

/* Loads the sensor's kelvo_sensor_info.dat when the sensor differs from the
 * one loaded last, then answers the query `name`:
 *   "Nbands", "NbandsIR", "NbandsVIS"  the band counts (bands before the first
 *       infrared band, infrared bands, leading visible bands); `out` gets an
 *       int* to the count;
 *   "Bindx", "iwave", "Lambda"  `out` gets an int* array (band index, rounded
 *       wavelength in nm; "Lambda" is "iwave");
 *   "fwave", "Fobar", "Tau_r", "k_oz", "t_co2", "k_no2", "a_h2o" to "g_h2o",
 *       "awhite", "aw", "bbw", "wed", "waph", "ooblw01" to "ooblw03",
 *       "oobwv01" to "oobwv12"  `out` gets a float* array (wavelength in nm
 *       and the per-band constants).
 * An array holds Nbands + NbandsIR elements, the infrared bands last, and
 * stays valid for the life of the process. The result is the count that
 * "NbandsIR" or "NbandsVIS" names, else Nbands; `out` may be null, and is
 * then left alone. -1 on failure (after a message) and for an unknown name
 * with `out` given. Fault: -1, in both modes (exit mode prints the message);
 * its failures are kept as KESINFO_KEPT_FAULT. */
KESINFO_API int rdsensorinfo(int sensorId, int flags, const char* name, void* out);
/* Splits one "key = value" line (holding an "=") into zero-filled buffers as
 * long as the line: the key without surrounding white space, the value's
 * first word. Fault (a null argument): returns. */
KESINFO_API void parseline(const char* line, char* key, char* value);
/* The number of per-band constants that rdsensorinfo hands out as float
 * arrays besides "fwave" (32). Fault: none (0 is never returned). */
KESINFO_API int kesinfoBandConstantCount(void);
/* The query name of per-band constant `index`, 0 to kesinfoBandConstantCount()
 * - 1, in the characteristics file's key order ("Fobar" first, "oobwv12"
 * last); a constant string. Null for an index outside that range. Fault:
 * none. */
KESINFO_API const char* kesinfoBandConstantName(int index);
/* The path of the characteristics file that rdsensorinfo reads for the sensor
 * with these `flags` (KESINFO_EVAL_TREE): the file in the subsensor directory
 * when the sensor has one and it opens as a regular file, else the file in the
 * sensor directory. Reads nothing but the environment and the file system's
 * entries, loads nothing and leaves the loaded sensor alone. The path lies in
 * a buffer of the calling thread, valid until this thread's next call of this
 * function. Null when there is none: no KESDATAROOT, a sensor id outside the
 * registry, no candidate that is a regular file that opens (the reason names
 * every candidate tried), a path longer than 1023 characters; the reason is
 * then kept for kesinfoLastFault(). Fault: null with the kept reason, in both
 * modes; it never prints and never ends the process. */
KESINFO_API const char* kesinfoCharacteristicsFile(int sensorId, int flags);
/* The data files a program may name when a call faults: the product
 * catalogue, the DOI table, the keyword table, a sensor's characteristics. */
#define KESINFO_FILE_CATALOGUE 0
#define KESINFO_FILE_DOI 1
#define KESINFO_FILE_KEYWORDS 2
#define KESINFO_FILE_CHARACTERISTICS 3
/* The path of data file `file` (a KESINFO_FILE_ value) under the data root,
 * whether or not it exists; `sensorId` and `flags` (KESINFO_EVAL_TREE) count
 * for KESINFO_FILE_CHARACTERISTICS only, which gives the file that
 * kesinfoCharacteristicsFile gives, else the sensor directory's file, where
 * the query looks last. Reads nothing but the data root's name and, for a
 * sensor, the file system's entries. The path lies in a buffer of the
 * calling thread, valid until its next call of this function. Null, with the
 * reason kept, for no data root, a `file` that names none, a sensor id
 * outside the registry or a path longer than the query's buffers. Fault:
 * null. */
KESINFO_API const char* kesinfoDataFile(int file, int sensorId, int flags);

/* ---- Bands as people know them ------------------------------------------ */
/* A characteristics file may name its bands and give their widths, with the
 * lines "BandName(n) = WORD" (the instrument's own name of band n: "9" for
 * MODIS's 443 nm band, "Oa06", "M4") and "FWHM(n) = NM" (the full width at
 * half maximum), n the band number; the first line for a band counts.
 * rdsensorinfo ignores both. The questions below load the sensor as
 * rdsensorinfo does, with its messages and faults: in both modes a failed load
 * answers -1, after rdsensorinfo's message in exit mode, kept as
 * KESINFO_KEPT_FAULT. Bands are numbered from 1 to Nbands + NbandsIR, in the
 * arrays' order. */

/* The spectral region of a band's centre, in nm: UV < 400 <= visible < 700 <=
 * NIR < 1000 <= SWIR < 3000 <= MWIR < 8000 <= TIR: the common remote-sensing
 * convention (visible as imaging radiometry rounds CIE's range, near infrared
 * to the silicon detectors' reach, 3000 nm where ISO 20473 ends its near
 * infrared, 8000 nm where the thermal window opens). Unlike "NbandsVIS" and
 * "NbandsIR", whose limits (720 and 3000 nm, band order) stay as they are. */
#define KESINFO_REGION_UV 0
#define KESINFO_REGION_VISIBLE 1
#define KESINFO_REGION_NIR 2
#define KESINFO_REGION_SWIR 3
#define KESINFO_REGION_MWIR 4
#define KESINFO_REGION_TIR 5

/* One band of a sensor. */
typedef struct kesinfoBand {
    int number;       /* from 1, in the arrays' order */
    const char* name; /* the instrument's name, or null; valid as long as the
                         load's arrays are (the life of the process) */
    double centre;    /* nm: "fwave" */
    double width;     /* full width at half maximum, nm; 0 when the file gives
                         none or one that is not a positive number */
    int region;       /* KESINFO_REGION_ of the centre */
} kesinfoBand;

/* The name of a KESINFO_REGION_ value ("UV", "visible", "NIR", "SWIR",
 * "MWIR", "TIR"), a constant string; null outside them. No fault. */
KESINFO_API const char* kesinfoRegionName(int region);
/* Fills `band` with band `number` of the sensor: returns `number`, or 0 for a
 * number outside 1..Nbands + NbandsIR (`band` untouched). Fault (a failed
 * load, a null band): -1. */
KESINFO_API int kesinfoSensorBand(int sensorId, int flags, int number, kesinfoBand* band);
/* The band that an instrument band name denotes (case ignored; the lowest
 * band of that name): its number, with its record in `band` (may be null), or
 * 0 when no band has that name. Fault (a failed load, a null name): -1. */
KESINFO_API int kesinfoBandOfName(int sensorId, int flags, const char* name, kesinfoBand* band);
/* The band whose centre is nearest `wavelength` (nm): its number, with its
 * record in `band`, the absolute difference in nm in `distance`, and in
 * `within` 1 when the wavelength lies inside the band's width (at most half of
 * it from the centre), 0 when not or when the band has no width (each of the
 * three may be null). An equal distance to two bands answers the lower band.
 * 0 for a NaN wavelength. Fault (a failed load): -1. */
KESINFO_API int kesinfoNearestBand(int sensorId, int flags, double wavelength, kesinfoBand* band,
                                   double* distance, int* within);

/* ---- Metadata ------------------------------------------------------------ */

/* DOI of a data set, or null when the table lacks it. The DOI stays valid
 * until this thread's next call that finds one. Fault: null; the DOI of the
 * call before stays valid. */
KESINFO_API const char* getDOI(const char* platform, const char* sensor, const char* level,
                               const char* suite, const char* version);
/* The suite's science keywords joined with "; ", or null. The list stays
 * valid until this thread's next call that finds one. Fault: null; the list
 * of the call before stays valid. */
KESINFO_API const char* getGCMDKeywords(const char* suite);

/* The suite's keywords one by one, as the table holds them (a keyword that
 * holds "; " stays whole), for the suite that getGCMDKeywords looks up: their
 * number, or -1 where getGCMDKeywords answers null (the list before is then
 * kept). Joined with "; ", the list is getGCMDKeywords' answer. Fault: -1;
 * the list before stays. */
KESINFO_API int kesinfoKeywordCount(const char* suite);
/* Keyword `index` of this thread's last list; null outside it. The text stays
 * valid until this thread's next call of kesinfoKeywordCount that finds a
 * list. Fault: null. */
KESINFO_API const char* kesinfoKeyword(int index);
/* The keyword table's suites that getGCMDKeywords answers, in table order,
 * each once: their number, kept as this thread's list. Fault: -1; the list
 * before stays. */
KESINFO_API int kesinfoKeywordSuiteCount(void);
/* Suite `index` of this thread's last suite list; null outside it. Valid
 * until this thread's next kesinfoKeywordSuiteCount. Fault: null. */
KESINFO_API const char* kesinfoKeywordSuite(int index);

/* The coordinates of a DOI question in getDOI's order, and the DOI of a data
 * set, as kesinfoDoiDataSet's fields and kesinfoDoiMissStep's steps. */
#define KESINFO_DOI_PLATFORM 0
#define KESINFO_DOI_SENSOR 1
#define KESINFO_DOI_LEVEL 2
#define KESINFO_DOI_SUITE 3
#define KESINFO_DOI_VERSION 4
#define KESINFO_DOI_ANSWER 5

/* The DOI table's data sets that getDOI answers when asked with the table's
 * own names, in table order, each combination once: their number, kept as
 * this thread's list. Fault: -1; the list before stays. */
KESINFO_API int kesinfoDoiDataSetCount(void);
/* Field `field` (KESINFO_DOI_PLATFORM to KESINFO_DOI_VERSION: the name in the
 * table; KESINFO_DOI_ANSWER: getDOI's answer) of data set `index` of this
 * thread's last list; null outside it. Valid until this thread's next
 * kesinfoDoiDataSetCount. Fault: null. */
KESINFO_API const char* kesinfoDoiDataSet(int index, int field);
/* Where the DOI table lacks a data set: the first coordinate (a
 * KESINFO_DOI_... step, in getDOI's order) that the table has no element for
 * under those found before it, or KESINFO_DOI_ANSWER when it lacks none.
 * Kept for this thread until its next call that answers: the keys of the
 * steps up to that one, as getDOI forms them, and the names there that a
 * lookup can find. A null argument is met as getDOI meets it. Fault: -1. */
KESINFO_API int kesinfoDoiMissStep(const char* platform, const char* sensor, const char* level,
                                   const char* suite, const char* version);
/* The key of step `step` of this thread's last kesinfoDoiMissStep, for the
 * steps up to the missing one; null outside them. Fault: null. */
KESINFO_API const char* kesinfoDoiMissKey(int step);
/* The number of names there, in table order, each once. Fault: -1. */
KESINFO_API int kesinfoDoiMissNameCount(void);
/* Name `index` of them; null outside them. Fault: null. */
KESINFO_API const char* kesinfoDoiMissName(int index);

#ifdef __cplusplus
}
#endif

#endif /* KESINFO_H */
