/* kesinfo: sensor, product-catalogue, DOI and science-keyword lookups for
 * ocean-colour processing programs. C-compatible interface (C11 and C++). */
#ifndef KESINFO_H
#define KESINFO_H

#include "kesinfo_export.h"
#include "kesinfo_utilities.h"

#ifdef __cplusplus
extern "C" {
#endif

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

/* Zeroes caller storage (releasing nothing) and clears it. */
KESINFO_API void initProductInfo(productInfo_str* info);
/* New cleared record on the heap; release with freeProductInfo. */
KESINFO_API productInfo_str* allocateProductInfo(void);
/* Releases the record's strings and the record itself. */
KESINFO_API void freeProductInfo(productInfo_str* info);
/* Releases the record's strings and gives every field its cleared value. */
KESINFO_API void clearProductInfo(productInfo_str* info);
/* Makes `dest` a deep copy of `src`. */
KESINFO_API void copyProductInfo(productInfo_str* dest, const productInfo_str* src);
/* Prints the record as 28 "key=value" lines on standard output. */
KESINFO_API void printProductInfo(const char* productNameFull, const productInfo_str* info);
/* The record's full product name, in a buffer shared by all calls. */
KESINFO_API char* getProductNameFull(const productInfo_str* info);

/* ---- Catalogue walk and lookup ----------------------------------------- */

/* Loads the catalogue if needed and copies its first entry into `info`. */
KESINFO_API void getFirstProductInfo(productInfo_str* info);
/* Copies the next entry into `info`; 0 when there is none. */
KESINFO_API int getNextProductInfo(productInfo_str* info);
/* Finds the entry that a full product name denotes for a sensor; 1 found, 0 not. */
KESINFO_API int findProductInfo(const char* productName, int sensorId, productInfo_str* info);

/* ---- Sensor registry ----------------------------------------------------- */

KESINFO_API const char* sensorId2SensorName(int sensorId);
KESINFO_API const char* sensorId2InstrumentName(int sensorId);
KESINFO_API const char* sensorId2PlatformName(int sensorId);
KESINFO_API const char* sensorId2SensorDir(int sensorId);
KESINFO_API int sensorId2SubsensorId(int sensorId);
KESINFO_API const char* subsensorId2SubsensorDir(int subsensorId);
/* Sensor id for a sensor name, alias or id number; -1 when unknown. */
KESINFO_API int sensorName2SensorId(const char* name);
KESINFO_API int instrumentPlatform2SensorId(const char* instrument, const char* platform);
KESINFO_API const char* instrumentPlatform2SensorName(const char* instrument, const char* platform);

/* ---- Sensor characteristics --------------------------------------------- */

/* Loads the sensor's characteristics when it changes and answers a query by
 * name; stores the array or count through `out` when given. -1 on failure. */
KESINFO_API int rdsensorinfo(int sensorId, int flags, const char* name, void* out);
/* Splits one "key = value" line into zero-filled buffers as long as the line. */
KESINFO_API void parseline(const char* line, char* key, char* value);

/* ---- Metadata ------------------------------------------------------------ */

/* DOI of a data set, or null when the table lacks it. */
KESINFO_API const char* getDOI(const char* platform, const char* sensor, const char* level,
                               const char* suite, const char* version);
/* The suite's science keywords joined with "; ", or null. */
KESINFO_API const char* getGCMDKeywords(const char* suite);

#ifdef __cplusplus
}
#endif

#endif /* KESINFO_H */
