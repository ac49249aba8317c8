/* A first kesinfo program: looks up a product for a sensor, prints the
 * product's record and then the sensor's band wavelengths.
 *
 *   cc product_lookup.c $(pkg-config --cflags --libs kesinfo) -o product_lookup
 *   KESDATAROOT=$(pkg-config --variable=datadir kesinfo) ./product_lookup chl_ocx MODISA
 */
#include <stdio.h>
#include <stdlib.h>

#include "kesinfo.h"

int main(int argc, char** argv) {
    const char* product = argc > 1 ? argv[1] : "chl_ocx";
    const char* sensor = argc > 2 ? argv[2] : "MODISA";

    /* A sensor name, alias or id number gives the sensor id. */
    int sensorId = sensorName2SensorId(sensor);
    if (sensorId < 0) {
        fprintf(stderr, "no sensor named %s\n", sensor);
        return EXIT_FAILURE;
    }

    /* The record belongs to us; the library copies the entry into it. */
    productInfo_str* info = allocateProductInfo();
    if (!findProductInfo(product, sensorId, info)) {
        fprintf(stderr, "no product %s for %s\n", product, sensorId2SensorName(sensorId));
        freeProductInfo(info);
        return EXIT_FAILURE;
    }
    printProductInfo(getProductNameFull(info), info);
    freeProductInfo(info);

    /* "iwave" counts the bands before the infrared ones; the array that it
     * hands out holds the infrared bands too. The array belongs to the library. */
    int* wavelengths = NULL;
    int nbands = rdsensorinfo(sensorId, 0, "iwave", &wavelengths);
    int nbandsIR = rdsensorinfo(sensorId, 0, "NbandsIR", NULL);
    if (nbands < 0 || nbandsIR < 0)
        return EXIT_FAILURE; /* the library has said why */
    printf("%s bands (nm):", sensorId2SensorName(sensorId));
    for (int i = 0; i < nbands + nbandsIR; i++)
        printf(" %d", wavelengths[i]);
    printf("\n");
    return EXIT_SUCCESS;
}
