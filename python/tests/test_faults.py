"""A fault in the data raises DataError with the library's message; the
interpreter goes on and the next call answers."""

from __future__ import annotations

import pickle
import re
import traceback

import pytest

import kesinfo
from conftest import catalogue, make_root, product, run_python

SOURCE = r"\S+"  # the reporting source file, as the library names it

MODISA_FILE = {"modis/aqua/kelvo_sensor_info.dat": "Nbands = 1\nLambda(1) = 443\n"}


def doi(): return kesinfo.doi("aqua", "modis", "L2", "oc", "2022")  # noqa: E704
def keywords(): return kesinfo.keywords("SST")  # noqa: E704
def chl(): return kesinfo.find_product("chl_ocx", "MODISA")  # noqa: E704
def walk(): return kesinfo.products()  # noqa: E704
def bands(): return kesinfo.sensor("MODISA").bands()  # noqa: E704
def refl(): return kesinfo.find_product("refl_443", "MODISA")  # noqa: E704


# The files' paths in messages, as patterns; {root} stands for the root.
CATALOGUE = r"{root}/common/product\.xml"
DOI_TABLE = r"{root}/common/doi\.xml"
KEYWORD_TABLE = r"{root}/common/GCMDKeywords\.xml"
MODIS_FILE = r"{root}/modis/kelvo_sensor_info\.dat"
AQUA_FILE = r"{root}/modis/aqua/kelvo_sensor_info\.dat"
AT = SOURCE + r" Line \d+: "
AT_LOWER = SOURCE + r" line \d+: "
NO_UNITS = catalogue(
    '<product name="chl"><category>C</category>'
    '<algorithm name="oc3"><description>d</description></algorithm></product>'
)

# (what, files of the root, call, the message as a pattern)
FAULTS = [
    ("no catalogue", {}, chl,
     AT + f"could not open product XML file = {CATALOGUE}\n    .+"),
    ("malformed catalogue", {"common/product.xml": "<products><product>"}, walk,
     AT + f"could not open product XML file = {CATALOGUE}\n    .+"),
    ("no products tag", {"common/product.xml": "<catalogue/>"}, walk,
     AT + f"could not find products tag in XML file = {CATALOGUE}"),
    ("empty catalogue", {"common/product.xml": "<products/>"}, walk,
     AT + f"could not find first product tag in XML file = {CATALOGUE}"),
    ("product without units", {"common/product.xml": NO_UNITS}, chl,
     r'-E- Need to define "units" in product "chl" in product\.xml'),
    ("illegal designator", {"common/product.xml": catalogue(product("refl", "purple"))}, walk,
     AT + f'"paramDesignator" node has illegal value "purple" in file {CATALOGUE}'),
    ("no default chlorophyll", {}, lambda: kesinfo.find_product("chl_ocx", "AVHRR"),
     AT + "need a default chlorophyll algorithm for this sensor"),
    ("no DOI table", {}, doi,
     "-E- " + AT + f"Can not load {DOI_TABLE}\\.  .+"),
    ("no EID tag", {"common/doi.xml": "<table/>"}, doi,
     "-E- " + AT + f"could not find EID tag in XML file = {DOI_TABLE}"),
    ("no keyword table", {}, keywords,
     "-E- " + AT + f"Can not load {KEYWORD_TABLE}\\.  .+"),
    ("no GCMDKeywords tag", {"common/GCMDKeywords.xml": "<keywords/>"}, keywords,
     "-E- " + AT + f"could not find GCMDKeywords tag in XML file = {KEYWORD_TABLE}"),
    ("no characteristics file", {}, bands,
     "-E- " + AT_LOWER + f"unable to open {MODIS_FILE} for reading"),
    ("no band count", {"modis/aqua/kelvo_sensor_info.dat": "Lambda(1) = 443\n"}, bands,
     "-E- " + SOURCE + f": error find Nbands in {AQUA_FILE}\\."),
    # A characteristics fault inside a lookup is kept while the lookup goes on.
    ("characteristics in a lookup",
     {"common/product.xml": catalogue(product("refl", "visible"))}, refl,
     "-E- " + AT_LOWER + f"unable to open {MODIS_FILE} for reading"),
]  # fmt: skip


@pytest.mark.parametrize("what, files, call, pattern", FAULTS, ids=[f[0] for f in FAULTS])
def test_fault_raises_and_the_next_call_answers(tmp_path, what, files, call, pattern):
    root = make_root(tmp_path, files)
    expected = re.compile(pattern.replace("{root}", re.escape(str(root))), re.DOTALL)
    with kesinfo.data_root(root):
        with pytest.raises(kesinfo.DataError) as raised:
            call()
        assert expected.fullmatch(raised.value.message), raised.value.message
        assert str(raised.value) == raised.value.message
        # The same question fails the same way, however often it is asked.
        with pytest.raises(kesinfo.DataError):
            call()
    # Back on the sample root every kind of question answers.
    assert chl().product_name == "chl_ocx"
    assert doi() == "10.5067/AQUA/MODIS/L2/OC/2022"
    assert keywords()
    assert bands().total == 24
    assert len(walk()) > 1


def test_fault_in_one_table_leaves_the_others(tmp_path):
    root = make_root(tmp_path, {"common/doi.xml": "<EID", **MODISA_FILE})
    with kesinfo.data_root(root):
        with pytest.raises(kesinfo.DataError, match="Can not load"):
            doi()
        assert tuple(bands().iwave) == (443,)
        with pytest.raises(kesinfo.DataError, match="need a default chlorophyll"):
            kesinfo.find_product("chl_ocx", 3)
        assert tuple(bands().iwave) == (443,)


def test_faults_neither_end_nor_print(tmp_path):
    """In a fresh interpreter: the library prints nothing of its own on either
    stream, and the interpreter runs on to its normal end."""
    root = make_root(tmp_path, {})
    code = (
        "import kesinfo\n"
        "for call in (lambda: kesinfo.products(),\n"
        "             lambda: kesinfo.doi('a', 'b', 'c', 'd', 'e'),\n"
        "             lambda: kesinfo.sensor(7).bands(),\n"
        "             lambda: kesinfo.find_product('chl_ocx', 3)):\n"
        "    try:\n"
        "        call()\n"
        "    except kesinfo.DataError as e:\n"
        "        print('DataError', repr(e.message))\n"
        "print('still running')\n"
    )
    done = run_python(code, {"KESDATAROOT": str(root)})
    assert (done.returncode, done.stderr) == (0, "")
    lines = done.stdout.splitlines()
    assert len(lines) == 5 and lines[-1] == "still running", done.stdout
    for line, text in zip(lines, [
        f"could not open product XML file = {root}/common/product.xml",
        f"Can not load {root}/common/doi.xml.",
        f"unable to open {root}/modis/kelvo_sensor_info.dat for reading",
        "need a default chlorophyll algorithm for this sensor",
    ]):  # fmt: skip
        assert line.startswith("DataError ") and text in line, line


def test_data_error_is_the_packages(tmp_path):
    """Tracebacks name the exception as it is caught, and it survives a
    pickle (as between the processes of a multiprocessing pool)."""
    with kesinfo.data_root(make_root(tmp_path, {})):
        with pytest.raises(kesinfo.DataError) as raised:
            doi()
    shown = traceback.format_exception_only(raised.type, raised.value)
    assert shown[0].startswith("kesinfo.DataError: -E- "), shown
    again = pickle.loads(pickle.dumps(raised.value))
    assert type(again) is kesinfo.DataError and again.message == raised.value.message
    assert kesinfo.SampleDataWarning.__module__ == "kesinfo"


@pytest.mark.parametrize(
    "call, error",
    [
        (lambda: kesinfo.find_product("chl\0ocx", "MODISA"), ValueError),
        (lambda: kesinfo.find_product(b"chl_ocx", "MODISA"), TypeError),
        (lambda: kesinfo.find_product("chl_ocx", "NOSUCH"), ValueError),
        (lambda: kesinfo.find_product("chl_ocx", 2.0), TypeError),
        (lambda: kesinfo.sensor(True), TypeError),
        (lambda: kesinfo.sensor(instrument="MODIS"), TypeError),
        (lambda: kesinfo.sensor("MODISA", platform="Aqua"), TypeError),
        (lambda: kesinfo.sensor(), TypeError),
        (lambda: kesinfo.doi("aqua", "modis", "L2", "oc", 2022), TypeError),
        (lambda: kesinfo.keywords(None), TypeError),
    ],
)
def test_bad_arguments_never_reach_the_library(call, error):
    with pytest.raises(error):
        call()


def test_files_past_the_size_limit_raise_until_it_is_raised(tmp_path):
    table = '<GCMDKeywords><suite name="SST"><keyword>K</keyword></suite></GCMDKeywords>'
    root = make_root(tmp_path, {"common/GCMDKeywords.xml": table})
    assert kesinfo.set_max_file_size(len(table) - 1) == kesinfo.DEFAULT_MAX_FILE_SIZE
    try:
        with kesinfo.data_root(root):
            with pytest.raises(kesinfo.DataError, match=f"is larger than {len(table) - 1} bytes"):
                keywords()
            assert kesinfo.set_max_file_size(None) == len(table) - 1
            assert keywords() == ["K"]
            assert kesinfo.set_max_file_size(len(table)) is None
            kesinfo.reload()
            assert keywords() == ["K"]
    finally:
        kesinfo.set_max_file_size()


def test_a_data_root_block_sets_its_own_size_limit_and_gives_the_old_one_back(tmp_path):
    table = '<GCMDKeywords><suite name="SST"><keyword>K</keyword></suite></GCMDKeywords>'
    root = make_root(tmp_path, {"common/GCMDKeywords.xml": table})
    cases = [  # the block's limit, whether the table is read inside it
        (len(table) - 1, False),
        (len(table), True),
        (None, True),
        (0, True),
        (-1, True),  # the process's limit, far above
    ]
    for limit, read in cases:
        with kesinfo.data_root(root, max_file_size=limit):
            if read:
                assert keywords() == ["K"], limit
            else:
                with pytest.raises(kesinfo.DataError, match=f"is larger than {limit} bytes"):
                    keywords()
        assert kesinfo.set_max_file_size() == kesinfo.DEFAULT_MAX_FILE_SIZE, limit
    for wrong in (-2, 1.5, "1"):
        with pytest.raises(ValueError):
            kesinfo.data_root(root, max_file_size=wrong)  # type: ignore[arg-type]
