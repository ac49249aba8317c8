"""A picture of a sensor's bands: the band centres over the per-band solar
irradiance and pure-water absorption, the infrared bands and the visible
limit marked.

    python3 -m kesinfo.plot OCI -o oci.png

matplotlib is imported only here, and only when a picture is drawn.
"""

from __future__ import annotations

import argparse
import os
import sys
from typing import TYPE_CHECKING, Optional, Sequence, Union

import numpy as np

import kesinfo

if TYPE_CHECKING:
    from matplotlib.axes import Axes

#: Upper limit of the visible bands in nm, as the library counts them.
VISIBLE_LIMIT_NM = 720
#: The picture's size in inches and its resolution, for the command line.
FIGURE_SIZE = (8.0, 5.0)
DPI = 100


def _sensor(which: Union[kesinfo.Sensor, str, int]) -> kesinfo.Sensor:
    if isinstance(which, kesinfo.Sensor):
        return which
    found = kesinfo.sensor(which)
    if found is None:
        raise ValueError(f"no sensor {which!r} in the registry")
    return found


# Round wavelengths for the ticks of a logarithmic axis.
_TICKS_NM = (300, 400, 500, 600, 700, 800, 1000, 1500, 2000, 3000, 4000, 6000, 8000, 10000, 15000)


def _log_wavelength_axis(ax: "Axes", low: float, high: float) -> None:
    from matplotlib.ticker import NullFormatter

    ax.set_xscale("log")
    # Round ticks inside the range, no two closer than a tenth of its width.
    least = np.log10(high / low) / 10
    ticks: list[int] = []
    for tick in _TICKS_NM:
        if low * 0.9 <= tick <= high * 1.1 and (not ticks or np.log10(tick / ticks[-1]) >= least):
            ticks.append(tick)
    ax.set_xticks(ticks, [str(t) for t in ticks])
    ax.xaxis.set_minor_formatter(NullFormatter())


def bands(
    sensor: Union[kesinfo.Sensor, str, int], ax: Optional["Axes"] = None, *, eval: bool = False
) -> "Axes":
    """Draws the sensor's bands on ``ax`` (a new figure's axes when None) and
    returns the axes: solar irradiance F0 on the left axis, pure-water
    absorption on a logarithmic right axis, one line per band centre, the
    infrared bands shaded and the visible limit dashed."""
    sensor = _sensor(sensor)
    b = sensor.bands(eval=eval)
    if ax is None:
        import matplotlib.pyplot as plt

        _, ax = plt.subplots(figsize=FIGURE_SIZE)

    wave = b.fwave.astype(float)
    infrared = np.arange(b.total) >= b.nbands
    if b.total and wave.max() > 4 * max(wave.min(), 1.0):
        _log_wavelength_axis(ax, wave.min(), wave.max())

    on_x = ax.get_xaxis_transform()
    handles = [
        ax.vlines(wave[~infrared], 0, 1, transform=on_x, colors="0.6", linewidths=0.5,
                  alpha=0.5, label="band centre")
    ]  # fmt: skip
    if infrared.any():
        ax.vlines(wave[infrared], 0, 1, transform=on_x, colors="tab:red", linewidths=0.8)
        handles.append(
            ax.axvspan(wave[infrared].min(), wave[infrared].max(), color="tab:red", alpha=0.08,
                       label=f"{b.nbands_ir} infrared bands")
        )  # fmt: skip
    handles.append(
        ax.axvline(VISIBLE_LIMIT_NM, color="tab:green", linestyle="--", linewidth=1.2,
                   label=f"visible limit {VISIBLE_LIMIT_NM} nm ({b.nbands_vis} bands)")
    )  # fmt: skip

    # A constant left at 0 is one that the file does not give (as for
    # thermal bands): it is left out rather than drawn as a value.
    irradiance = b.Fobar.astype(float)
    given = irradiance > 0
    handles.extend(
        ax.plot(wave[given], irradiance[given], "o-", color="tab:orange", markersize=2.5,
                linewidth=1, label="solar irradiance F0")
    )  # fmt: skip
    ax.set_xlabel("wavelength (nm)")
    ax.set_ylabel("F0 (mW cm$^{-2}$ µm$^{-1}$)")
    ax.set_ylim(bottom=0)

    absorption = b.aw.astype(float)
    given = absorption > 0
    if given.any():
        right = ax.twinx()
        handles.extend(
            right.plot(wave[given], absorption[given], "s-", color="tab:blue", markersize=2.5,
                       linewidth=1, label="pure-water absorption aw")
        )  # fmt: skip
        right.set_yscale("log")
        right.set_ylabel("aw (m$^{-1}$)")

    tree = ", evaluation tree" if eval else ""
    ax.set_title(f"{sensor.name} ({sensor.instrument} on {sensor.platform}{tree}): {b.total} bands")
    ax.legend(handles=handles, loc="upper center", bbox_to_anchor=(0.5, -0.16), ncol=3,
              fontsize="small", frameon=False)  # fmt: skip
    return ax


def main(argv: Optional[Sequence[str]] = None) -> int:
    parser = argparse.ArgumentParser(
        prog="python3 -m kesinfo.plot",
        description="Draw a sensor's bands over its solar irradiance and pure-water absorption.",
    )
    parser.add_argument("sensor", help="sensor name, alias or id, such as OCI or MODISA")
    parser.add_argument("-o", "--output", help="output file (default: SENSOR.png); the "
                        "extension chooses the format")  # fmt: skip
    parser.add_argument("--eval", action="store_true", help="read the evaluation tree")
    parser.add_argument("--data-root", help="data root directory (overrides KESDATAROOT)")
    args = parser.parse_args(argv)

    from matplotlib.figure import Figure

    def draw() -> str:
        sensor = kesinfo.sensor(int(args.sensor) if args.sensor.isdigit() else args.sensor)
        if sensor is None:
            raise ValueError(f"no sensor {args.sensor!r} in the registry")
        output = args.output or f"{sensor.name.lower()}.png"
        figure = Figure(figsize=FIGURE_SIZE, dpi=DPI, layout="tight")
        bands(sensor, figure.subplots(), eval=args.eval)
        figure.savefig(output, dpi=DPI)
        return output

    try:
        if args.data_root:
            with kesinfo.data_root(args.data_root):
                output = draw()
        else:
            output = draw()
    except (ValueError, kesinfo.DataError) as error:
        print(f"{parser.prog}: {error}", file=sys.stderr)
        return 1
    print(os.path.abspath(output))
    return 0


if __name__ == "__main__":
    sys.exit(main())
