"""Builds the shared library with CMake while setuptools builds the package,
and puts it, the sample data root and the package's version beside the
package: an installed wheel finds all three in its own directory, with no
environment variable set. The version is the interface header's, which is
the library's kesinfoVersion()."""

import os
import re
import shutil
import subprocess
from pathlib import Path

from setuptools import Distribution, setup
from setuptools.command.build_py import build_py

SOURCE = Path(__file__).resolve().parent


def header_version() -> str:
    text = (SOURCE / "include" / "kesinfo_version.h").read_text()
    parts = [re.search(rf"^#define KESINFO_VERSION_{p} (\d+)$", text, re.M) for p in ("MAJOR", "MINOR", "PATCH")]
    if not all(parts):
        raise SystemExit("include/kesinfo_version.h lacks a version part")
    return ".".join(m.group(1) for m in parts if m)


class BuildWithLibrary(build_py):
    """The package's modules, then the library of this source tree, the
    sample data root and the files that name both."""

    def run(self) -> None:
        super().run()
        build = Path(self.build_lib).resolve().parent / "kesinfo-cmake"
        options = ["-DBUILD_TESTING=OFF", "-DKESINFO_BUILD_BENCH=OFF", "-DKESINFO_BUILD_TOOLS=OFF",
                   "-DKESINFO_PYTHON=OFF", "-DCMAKE_BUILD_TYPE=Release"]
        subprocess.run(["cmake", "-S", str(SOURCE), "-B", str(build), *options], check=True,
                       stdout=subprocess.DEVNULL)
        jobs = str(min(os.cpu_count() or 1, 8))
        subprocess.run(["cmake", "--build", str(build), "-j", jobs, "--target", "kesinfo"], check=True)
        package = Path(self.build_lib) / "kesinfo"
        # The real file under the SONAME: a wheel keeps no symbolic links.
        shutil.copyfile(build / "libkesinfo.so.1", package / "libkesinfo.so.1")
        shutil.copymode(build / "libkesinfo.so.1", package / "libkesinfo.so.1")
        shutil.rmtree(package / "data", ignore_errors=True)
        shutil.copytree(SOURCE / "data", package / "data")
        (package / "_installed.py").write_text(
            "# Written by the wheel's build: the library and the sample data root\n"
            "# lie in this package's directory.\n"
            'LIBRARY = "libkesinfo.so.1"\nDATA_ROOT = "data"\n')
        (package / "_version.py").write_text(
            f"# Written by the wheel's build: the version the package was built as.\nversion = {header_version()!r}\n")


class PlatformDistribution(Distribution):
    """A wheel for this platform: it carries a compiled library."""

    def has_ext_modules(self) -> bool:
        return True


setup(version=header_version(), cmdclass={"build_py": BuildWithLibrary}, distclass=PlatformDistribution)
