"""How the package finds its library and its data root, in fresh
interpreters with controlled environments."""

from __future__ import annotations

import os
import shutil
import sys

import pytest

from conftest import PYTHON_DIR, SAMPLE_ROOT, run_python

ANSWER = "import kesinfo; print(kesinfo.find_product('chl_ocx', 'MODISA').product_name)"


@pytest.mark.parametrize(
    "library, message",
    [
        (
            "/nonexistent/libkesinfo.so.1",
            "kesinfo: cannot load KESINFO_LIBRARY=/nonexistent/libkesinfo.so.1: ",
        ),
        ("libm.so.6", "kesinfo: libm.so.6 has no kesinfoSetFaultMode; "),
    ],
)
def test_unusable_library_fails_the_import(library, message):
    done = run_python("import kesinfo", {"KESINFO_LIBRARY": library})
    assert done.returncode == 1
    assert "ImportError: " + message in done.stderr


def test_library_named_by_the_environment():
    done = run_python("import kesinfo; print(kesinfo.library_path)", {})
    assert done.returncode == 0, done.stderr
    assert done.stdout == os.environ["KESINFO_LIBRARY"] + "\n"


def test_matplotlib_only_when_plotting():
    done = run_python("import sys, kesinfo; print('matplotlib' in sys.modules)", {})
    assert done.stdout == "False\n", done.stderr


def test_answers_without_numpy():
    """An interpreter without numpy (a pyenv or virtual environment that does
    not see Debian's python3-numpy) answers every question but the bands."""
    code = (
        "import sys; sys.modules['numpy'] = None  # import numpy now fails\n"
        "import kesinfo\n"
        "print(kesinfo.find_product('chl_ocx', 'MODISA').product_name, len(kesinfo.products()) > 1,\n"
        "      kesinfo.doi('aqua', 'modis', 'L2', 'oc', '2022'), kesinfo.keywords('OC') != [])\n"
        "try:\n"
        "    kesinfo.sensor('MODISA').bands()\n"
        "except ImportError as error:\n"
        "    print(error)\n"
    )
    done = run_python(code, {"KESDATAROOT": str(SAMPLE_ROOT)})
    assert (done.returncode, done.stderr) == (0, "")
    assert done.stdout.splitlines() == [
        "chl_ocx True 10.5067/AQUA/MODIS/L2/OC/2022 True",
        f"kesinfo: Sensor.bands() needs numpy, which {sys.executable} does not find "
        "(Debian's python3-numpy serves /usr/bin/python3)",
    ]


@pytest.mark.parametrize("value", [None, ""])
def test_bundled_root_named_once(value):
    code = ANSWER + "; print(kesinfo.doi('aqua', 'modis', 'L2', 'oc', '2022'))"
    done = run_python(code, {} if value is None else {"KESDATAROOT": value})
    assert done.returncode == 0, done.stderr
    assert done.stdout == "chl_ocx\n10.5067/AQUA/MODIS/L2/OC/2022\n"
    warning = (
        f"<string>:1: SampleDataWarning: KESDATAROOT is not set; kesinfo answers from the "
        f"bundled sample data root {SAMPLE_ROOT}\n"
    )
    assert done.stderr.startswith(warning) and done.stderr.count("SampleDataWarning") == 1


def test_a_root_unset_later_is_chosen_again():
    # A lookup reads the environment's own table; a value removed or emptied
    # after the first lookup must still send it to the bundled root.
    code = (
        "import os, warnings, kesinfo\n"
        "warnings.simplefilter('ignore')\n"
        "for change in ('del', 'empty', 'del'):\n"
        "    kesinfo.find_product('chl_ocx', 'MODISA')\n"
        "    if change == 'del':\n"
        "        del os.environ['KESDATAROOT']\n"
        "    else:\n"
        "        os.environ['KESDATAROOT'] = ''\n"
        "    kesinfo.reload()\n"
        "    print(kesinfo.find_product('chl_ocx', 'MODISA').product_name, os.environ['KESDATAROOT'])\n"
    )
    done = run_python(code, {})
    assert (done.returncode, done.stderr) == (0, "")
    assert done.stdout == f"chl_ocx {SAMPLE_ROOT}\n" * 3


def test_registry_needs_no_data_root():
    done = run_python("import kesinfo; print(kesinfo.sensor(7).name)", {})
    assert (done.stdout, done.stderr) == ("MODISA\n", "")


def test_without_any_data_root(tmp_path):
    # A copy of the package with no sample root beside it.
    shutil.copytree(
        PYTHON_DIR / "kesinfo", tmp_path / "kesinfo", ignore=shutil.ignore_patterns("__pycache__")
    )
    code = (
        "import kesinfo\n"
        "try:\n"
        "    kesinfo.find_product('chl_ocx', 'MODISA')\n"
        "except kesinfo.DataError as e:\n"
        "    print(repr(e.message))\n"
        "print(kesinfo.bundled_data_root())\n"
    )
    # From tmp_path, since -c puts the working directory first on the path.
    done = run_python(code, {"PYTHONPATH": str(tmp_path)}, cwd=tmp_path)
    assert (done.returncode, done.stderr) == (0, "")
    assert done.stdout == "'KESDATAROOT environment variable is not defined.'\nNone\n"


def test_numpy_only_when_an_array_is_asked():
    code = (
        "import sys, kesinfo\n"
        "kesinfo.find_product('chl_ocx', 'MODISA'); kesinfo.products('MODISA')\n"
        "print('numpy' in sys.modules)\n"
        "kesinfo.sensor('MODISA').bands()\n"
        "print('numpy' in sys.modules)\n"
    )
    done = run_python(code, {"KESDATAROOT": str(SAMPLE_ROOT)})
    assert (done.returncode, done.stderr, done.stdout) == (0, "", "False\nTrue\n")


@pytest.mark.parametrize("version, refused", [("1.9.3", False), ("2.0.0", True), ("0.1.0", True)])
def test_a_library_of_another_major_version_is_refused(tmp_path, version, refused):
    # The version the package was built as, as the wheel's build writes it.
    package = tmp_path / "kesinfo"
    shutil.copytree(PYTHON_DIR / "kesinfo", package)
    (package / "_version.py").write_text(f"version = {version!r}\n")
    code = "import kesinfo; print(kesinfo.__version__)"
    # Started in tmp_path: `-c` puts the working directory first on the path,
    # which must not be a checkout's python/ with the package as built.
    done = run_python(code, {"PYTHONPATH": str(tmp_path), "KESDATAROOT": str(SAMPLE_ROOT)}, cwd=tmp_path)
    library = run_python(code, {"KESDATAROOT": str(SAMPLE_ROOT)}).stdout.strip()
    if not refused:
        assert (done.returncode, done.stdout) == (0, library + "\n"), done.stderr
        return
    assert done.returncode == 1
    assert done.stderr.splitlines()[-1] == (
        f"ImportError: kesinfo: the package is version {version} but "
        f"{os.environ['KESINFO_LIBRARY']} is version {library}; install a library of major "
        f"version {version.split('.')[0]}"
    )
