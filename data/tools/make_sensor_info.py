#!/usr/bin/env python3
"""Writes the sample characteristics files (kelvo_sensor_info.dat) of data/.

Band centres, names and widths (full width at half maximum) are the
instruments' published nominal values as far as we know them. F0 is measured:
the band average of the ASTM E-490 extra-terrestrial solar spectrum (the table
that Debian's python3-pyspectral ships, read here only, never by the library)
over a Gaussian response of the band's width, in mW cm^-2 um^-1 (E-490's
W m^-2 um^-1 divided by 10). Every other constant comes from the smooth model
functions below, averaged over a top-hat band of the given width: plausible in
size and shape, not fit for science. Run from anywhere; the files land beside
this script's parent directory:  python3 data/tools/make_sensor_info.py

It ends by comparing its F0 with pyspectral's inband_solarirradiance for the
same responses and spectrum, and says how far apart they are.
"""

import math
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
MAX_LINE = 78  # the reader takes at most 78 characters and the line feed

# ---- Model spectra (wavelength in nm) ---------------------------------------


def e490_path():
    try:
        from pyspectral import solar
    except ImportError:
        sys.exit("make_sensor_info.py: needs python3-pyspectral for the E-490 "
                 "solar spectrum (scripts/deps installs it)")
    return solar.TOTAL_IRRADIANCE_SPECTRUM_2000ASTM


def read_e490(path):
    """The E-490 table as (wavelength nm, irradiance W m^-2 um^-1) pairs."""
    rows = []
    with open(path, encoding="ascii") as table:
        for line in table:
            words = line.split()
            if len(words) == 2 and not line.startswith("#"):
                rows.append((float(words[0]) * 1000.0, float(words[1])))
    return rows


E490 = None  # read once, by main


def e490_at(lam):
    """E-490 linearly interpolated at lam nm."""
    lo, hi = 0, len(E490) - 1
    if lam <= E490[lo][0]:
        return E490[lo][1]
    if lam >= E490[hi][0]:
        return E490[hi][1]
    while hi - lo > 1:
        mid = (lo + hi) // 2
        if E490[mid][0] <= lam:
            lo = mid
        else:
            hi = mid
    (l0, e0), (l1, e1) = E490[lo], E490[hi]
    return e0 + (e1 - e0) * (lam - l0) / (l1 - l0)


STEP = 0.05  # nm: the grid of the Gaussian responses


def gaussian_response(centre, fwhm):
    """A band's response: a Gaussian of its FWHM, out to three widths on
    either side, on a STEP nm grid; (wavelengths nm, responses)."""
    sigma = fwhm / (2.0 * math.sqrt(2.0 * math.log(2.0)))
    n = int(round(3.0 * fwhm / STEP))
    lams = [centre + STEP * i for i in range(-n, n + 1)]
    return lams, [math.exp(-0.5 * ((lam - centre) / sigma) ** 2) for lam in lams]


def measured_f0(centre, fwhm):
    """The band average of E-490 over the band's response, mW cm^-2 um^-1."""
    lams, resp = gaussian_response(centre, fwhm)
    weighted = sum(e490_at(lam) * r for lam, r in zip(lams, resp))
    return weighted / sum(resp) / 10.0


def compare_with_pyspectral(sensors):
    """pyspectral's band average of the same spectrum over the same
    responses, against ours: the largest relative difference below 2400 nm
    and at or above it."""
    import numpy as np
    from pyspectral import solar
    spectrum = solar.SolarIrradianceSpectrum(e490_path(), dlambda=STEP / 1000.0)
    worst = {True: (0.0, ""), False: (0.0, "")}
    for directory, _, bands, _, _, _ in sensors:
        for label, centre, width in bands:
            lams, resp = gaussian_response(centre, width)
            rsr = {"wavelength": np.array(lams) / 1000.0, "response": np.array(resp)}
            theirs = spectrum.inband_solarirradiance(rsr) / 10.0
            ours = measured_f0(centre, width)
            diff = abs(ours - theirs) / theirs
            below = centre < 2400
            if diff >= worst[below][0]:
                worst[below] = (diff, "%s %s nm" % (directory, wavelength(centre)))
    for below, text in ((True, "below"), (False, "at or above")):
        diff, where = worst[below]
        if where:
            print("F0 against pyspectral's inband_solarirradiance, %s 2400 nm: "
                  "at most %.3f%% apart (%s)" % (text, 100.0 * diff, where))
    return worst[True][0]


def rayleigh_tau(lam):
    x = lam / 1000.0
    return 0.008569 * x**-4 * (1 + 0.0113 * x**-2 + 0.00013 * x**-4)


def ozone_k(lam):
    """Ozone absorption, (atm cm)^-1: Huggins bands below 340 nm and the
    Chappuis band around 600 nm."""
    huggins = 2.0 * math.exp(-(lam - 315.0) / 5.5) if lam > 300 else 2.0
    chappuis = 0.125 * math.exp(-(((lam - 602.0) / 85.0) ** 2))
    return huggins + chappuis


def no2_k(lam):
    """NO2 absorption cross-section, cm^2 per molecule."""
    return 6.0e-19 * math.exp(-(((lam - 420.0) / 110.0) ** 2))


def co2_t(lam):
    return (1.0 - 0.020 * math.exp(-(((lam - 1600.0) / 30.0) ** 2))
            - 0.045 * math.exp(-(((lam - 2050.0) / 40.0) ** 2))
            - 0.010 * math.exp(-(((lam - 2260.0) / 60.0) ** 2)))


def water_vapour(lam):
    """Relative strength of water-vapour absorption, 0 (none) to about 1."""
    bands = ((720, 0.25, 12), (820, 0.45, 18), (940, 1.0, 30),
             (1130, 0.8, 35), (1380, 1.0, 45), (1870, 1.0, 60),
             (2700, 1.0, 120))
    return sum(s * math.exp(-(((lam - c) / w) ** 2)) for c, s, w in bands)


def whitecap(lam):
    return 1.0 if lam <= 600 else math.exp(-(lam - 600.0) / 1200.0)


# Pure-water absorption, m^-1: rough values, interpolated log-linearly.
WATER_ABS = ((300, 0.046), (315, 0.030), (350, 0.012), (380, 0.0050),
             (400, 0.0066), (412, 0.0046), (420, 0.0045), (443, 0.0070),
             (470, 0.0110), (490, 0.0150), (510, 0.0330), (530, 0.0440),
             (555, 0.0600), (580, 0.0900), (600, 0.2250), (620, 0.2750),
             (650, 0.3400), (670, 0.4350), (690, 0.5000), (710, 0.8300),
             (740, 2.700), (760, 2.600), (780, 2.400), (800, 2.000),
             (830, 2.900), (860, 4.400), (900, 6.500), (940, 28.0),
             (1000, 36.0), (1040, 22.0), (1240, 100.0), (1380, 250.0),
             (1610, 650.0), (1640, 700.0), (2130, 2500.0), (2260, 3000.0))


def water_abs(lam):
    pts = WATER_ABS
    if lam <= pts[0][0]:
        return pts[0][1]
    for (l0, a0), (l1, a1) in zip(pts, pts[1:]):
        if lam <= l1:
            f = (lam - l0) / (l1 - l0)
            return math.exp(math.log(a0) + f * (math.log(a1) - math.log(a0)))
    return pts[-1][1]


def water_bb(lam):
    return 0.00144 * (500.0 / lam) ** 4.32


def water_ed(lam):
    return 1.0 - 0.3 * math.exp(-(((lam - 412.0) / 60.0) ** 2))


def phyto_abs(lam):
    return (0.004 + 0.06 * math.exp(-(((lam - 440.0) / 40.0) ** 2))
            + 0.025 * math.exp(-(((lam - 675.0) / 12.0) ** 2)))


def band_mean(func, centre, width):
    """Mean of func over a top-hat band, sampled at 1 nm or finer."""
    n = max(1, int(round(width)))
    lo = centre - width / 2.0
    return sum(func(lo + width * (i + 0.5) / n) for i in range(n)) / n


# ---- Per-band constants ------------------------------------------------------


def constants(centre, width, seed, hyperspectral):
    """The 32 per-band constants of one band, in the file's key order."""
    mean = lambda f: band_mean(f, centre, width)  # noqa: E731
    wv = mean(water_vapour)
    # Out-of-band terms: none for narrow hyperspectral bands, small for the
    # broad multispectral ones; the seed keeps instruments apart.
    if hyperspectral:
        oob_lw = (1.0, 0.0, 0.0)
        oob_wv = (1.0,) + (0.0,) * 11
    else:
        phase = math.sin(centre / 37.0 + seed)
        oob_lw = (1.0 + 0.004 * phase, -2.5e-3 * phase, 1.2e-4 * phase)
        oob_wv = (1.0 - 0.01 * wv - 0.002 * phase,) + tuple(
            (-1) ** i * (0.5 * wv + 0.01) * 10.0 ** -(i + 2) * (1 + phase)
            for i in range(11))
    values = [
        ("F0", measured_f0(centre, width)),
        ("Tau_r", mean(rayleigh_tau)),
        ("k_oz", mean(ozone_k)),
        ("t_co2", mean(co2_t)),
        ("k_no2", mean(no2_k)),
        ("a_h2o", 1.0 - 0.30 * wv),
        ("b_h2o", -0.05 * wv),
        ("c_h2o", 0.010 * wv),
        ("d_h2o", -1.0e-3 * wv),
        ("e_h2o", 1.0e-4 * wv),
        ("f_h2o", -1.0e-5 * wv),
        ("g_h2o", 1.0e-6 * wv),
        ("awhite", mean(whitecap)),
        ("aw", mean(water_abs)),
        ("bbw", mean(water_bb)),
        ("wed", mean(water_ed)),
        ("waph", mean(phyto_abs)),
    ]
    values += [("ooblw%02d" % (i + 1), v) for i, v in enumerate(oob_lw)]
    values += [("oobwv%02d" % (i + 1), v) for i, v in enumerate(oob_wv)]
    return values


COMMENTS = {
    "F0": "extra-terrestrial solar irradiance, mW cm^-2 um^-1: measured, the\n"
          "ASTM E-490 spectrum averaged over a Gaussian response of the band's\n"
          "FWHM",
    "Tau_r": "Rayleigh optical thickness",
    "k_oz": "ozone absorption coefficient, (atm cm)^-1",
    "t_co2": "carbon dioxide transmittance",
    "k_no2": "NO2 absorption cross-section, cm^2 molecule^-1",
    "a_h2o": "water-vapour transmittance coefficients a to g",
    "awhite": "whitecap reflectance, relative to the visible",
    "aw": "pure-water absorption, m^-1",
    "bbw": "pure-water backscattering, m^-1",
    "wed": "downwelling irradiance weight of the water-leaving model",
    "waph": "phytoplankton absorption weight, m^2 mg^-1",
    "ooblw01": "out-of-band water-leaving radiance terms 1 to 3",
    "oobwv01": "out-of-band water-vapour terms 1 to 12",
}


def wavelength(centre):
    text = ("%.3f" % centre).rstrip("0")
    return text + "0" if text.endswith(".") else text


def number(value):
    # Tails of the model functions far from their bands are written as zero;
    # they would underflow single precision anyway.
    return "%.6e" % value if abs(value) >= 1e-25 else "0.0"


# ---- Sensors -----------------------------------------------------------------

# (directory relative to data/, title lines, reflective bands as (label,
# centre, width), infrared band centres, seed, hyperspectral)


def oci_bands():
    """OCI: blue spectrograph 315-605 nm and red 607.5-895 nm, both sampled
    every 2.5 nm with 5 nm wide bands, then the seven SWIR bands."""
    blue = [(None, 315.0 + 2.5 * i, 5.0) for i in range(117)]
    red = [(None, 607.5 + 2.5 * i, 5.0) for i in range(116)]
    swir = [(None, c, w) for c, w in ((940, 45), (1038, 75), (1250, 30),
                                        (1378, 15), (1615, 75), (2130, 50),
                                        (2260, 75))]
    return blue + red + swir


# MODIS ocean and land bands in the order of ascending centre, then the
# thermal bands used for surface temperature.
MODIS_BANDS = [
    ("8", 412, 15), ("9", 443, 10), ("3", 469, 20), ("10", 488, 10),
    ("11", 531, 10), ("12", 547, 10), ("4", 555, 20), ("1", 645, 50),
    ("13", 667, 10), ("14", 678, 10), ("15", 748, 10), ("2", 859, 35),
    ("16", 869, 15), ("5", 1240, 20), ("6", 1640, 24), ("7", 2130, 50)]
MODIS_THERMAL = [
    ("20", 3750, 180), ("22", 3959, 60), ("23", 4050, 60), ("27", 6715, 360),
    ("28", 7325, 300), ("29", 8550, 300), ("31", 11030, 500),
    ("32", 12020, 500)]

SENSORS = [
    ("seawifs", ["SeaWiFS on OrbView-2 (sensor id 0)"],
     [("1", 412, 20), ("2", 443, 20), ("3", 490, 20), ("4", 510, 20),
      ("5", 555, 20), ("6", 670, 20), ("7", 765, 40), ("8", 865, 40)],
     [], 0.3, False),
    ("modis/aqua", ["MODIS on Aqua (sensor id 7)"],
     MODIS_BANDS, MODIS_THERMAL, 1.1, False),
    ("modis/terra", ["MODIS on Terra (sensor id 6)"],
     MODIS_BANDS, MODIS_THERMAL, 2.4, False),
    ("viirs/npp", ["VIIRS on Suomi-NPP (sensor id 11)",
                   "moderate-resolution bands M1 to M11, then the thermal",
                   "bands M12 to M16"],
     [("M1", 412, 20), ("M2", 445, 18), ("M3", 488, 20), ("M4", 555, 20),
      ("M5", 672, 20), ("M6", 746, 15), ("M7", 865, 39), ("M8", 1240, 20),
      ("M9", 1378, 15), ("M10", 1610, 60), ("M11", 2250, 50)],
     [("M12", 3700, 180), ("M13", 4050, 155), ("M14", 8550, 300),
      ("M15", 10763, 1000), ("M16", 12013, 950)], 3.7, False),
    ("olci/s3a", ["OLCI on Sentinel-3A (sensor id 20)",
                  "bands Oa01 to Oa21"],
     [("Oa01", 400.0, 15), ("Oa02", 412.5, 10), ("Oa03", 442.5, 10),
      ("Oa04", 490.0, 10), ("Oa05", 510.0, 10), ("Oa06", 560.0, 10),
      ("Oa07", 620.0, 10), ("Oa08", 665.0, 10), ("Oa09", 673.75, 7.5),
      ("Oa10", 681.25, 7.5), ("Oa11", 708.75, 10), ("Oa12", 753.75, 7.5),
      ("Oa13", 761.25, 2.5), ("Oa14", 764.375, 3.75), ("Oa15", 767.5, 2.5),
      ("Oa16", 778.75, 15), ("Oa17", 865.0, 20), ("Oa18", 885.0, 10),
      ("Oa19", 900.0, 10), ("Oa20", 940.0, 20), ("Oa21", 1020.0, 40)],
     [], 5.2, False),
    ("oci", ["OCI on PACE (sensor id 30)",
             "hyperspectral blue and red spectrographs every 2.5 nm, then",
             "seven SWIR bands: 1 to 117 blue (315 to 605 nm), 118 to 233",
             "red (607.5 to 895 nm), 234 to 240 SWIR"],
     oci_bands(), [], 0.0, True),
]


def write_sensor(directory, titles, bands, infrared, seed, hyper):
    nbands = len(bands) + len(infrared)
    lines = ["# Sensor characteristics: " + titles[0]]
    lines += ["# " + t for t in titles[1:]]
    lines += [
        "#",
        "# Sample data written for kesinfo. Band centres, names and widths are",
        "# the instrument's published nominal values as far as we know them;",
        "# F0 is measured (the E-490 solar spectrum over each band); the other",
        "# constants are illustrative: plausible band means of smooth model",
        "# spectra, not fit for science. Generated by",
        "# data/tools/make_sensor_info.py.",
        "#",
        "# Keys take the band number in parentheses, counting from 1.",
        "",
        "Nbands = %d" % nbands,
        "",
        "# Band centre wavelengths, nm",
    ]
    for n, (label, centre, _) in enumerate(bands, 1):
        lines.append("Lambda(%d) = %s" % (n, wavelength(centre)))
    if infrared:
        lines.append("# Thermal infrared bands: wavelengths, names and widths only")
        for n, (label, centre, _) in enumerate(infrared, len(bands) + 1):
            lines.append("Lambda(%d) = %s" % (n, wavelength(centre)))
    every = list(bands) + list(infrared)
    if any(label for label, _, _ in every):
        lines += ["", "# The instrument's own band names"]
        for n, (label, _, _) in enumerate(every, 1):
            if label:
                lines.append("BandName(%d) = %s" % (n, label))
    lines += ["", "# Full width at half maximum, nm"]
    for n, (_, _, width) in enumerate(every, 1):
        lines.append("FWHM(%d) = %s" % (n, wavelength(width)))

    table = [constants(c, w, seed, hyper) for _, c, w in bands]
    for k, (key, _) in enumerate(table[0]):
        if key in COMMENTS:
            lines += [""] + ["# " + c for c in COMMENTS[key].split("\n")]
        for n, row in enumerate(table, 1):
            lines.append("%s(%d) = %s" % (key, n, number(row[k][1])))

    for line in lines:
        assert len(line) <= MAX_LINE, line
    path = os.path.join(ROOT, directory, "kelvo_sensor_info.dat")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="ascii") as out:
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    E490 = read_e490(e490_path())
    for sensor in SENSORS:
        write_sensor(*sensor)
    worst = compare_with_pyspectral(SENSORS)
    if worst > 0.005:
        sys.exit("make_sensor_info.py: F0 differs from pyspectral's by more "
                 "than 0.5% below 2400 nm")
