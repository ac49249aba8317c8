"""A fault in the data met on the way to an answer that stands is a
DataWarning beside the answer; on the way to no answer, and any other
fault, it stays a DataError. On the tool's fixture root whose first entry is
a wavelength entry that Rrs_443 fits and whose second is the fixed name
Rrs_443, with no characteristics file for any sensor."""

from __future__ import annotations

import pickle
import re
import warnings

import pytest

import kesinfo
from conftest import SOURCE_DIR

ROOT = SOURCE_DIR / "tests" / "tool" / "fixtures" / "report on answer"
UNOPENED = r"-E- \S+ line \d+: unable to open {root}/{dir}/kelvo_sensor_info\.dat for reading"


def expected(pattern: str, directory: str = "") -> re.Pattern[str]:
    text = pattern.replace("{root}", re.escape(str(ROOT))).replace("{dir}", directory)
    return re.compile(text)


# (what, call, the product found, the warning as a pattern)
ANSWERED = [
    ("a sensor without its file", lambda: kesinfo.find_product("Rrs_443", "SeaWiFS"),
     expected(UNOPENED, "seawifs")),
    ("the subsensor's and the sensor's files missing",
     lambda: kesinfo.find_product("Rrs_443", "MODISA"), expected(UNOPENED, "modis")),
]  # fmt: skip


def test_a_wavelength_name_without_a_sensor_is_no_answer():
    # The wavelength entry that Rrs_443 fits comes first: the name carries a
    # wavelength, as the tool says, although a later entry of that one name
    # would answer it.
    with kesinfo.data_root(ROOT), warnings.catch_warnings():
        warnings.simplefilter("error")
        assert kesinfo.find_product("Rrs_443") is None


@pytest.mark.parametrize("what, call, pattern", ANSWERED, ids=[a[0] for a in ANSWERED])
def test_report_on_an_answer_warns_and_answers(what, call, pattern):
    with kesinfo.data_root(ROOT):
        with warnings.catch_warnings(record=True) as caught:
            warnings.simplefilter("always")
            found = call()
        assert found is not None and found.product_name == "Rrs_443"
        assert found.param_designator == "none"
        assert [w.category for w in caught] == [kesinfo.DataWarning]
        assert pattern.fullmatch(str(caught[0].message)), caught[0].message
        # Issued where the program asked, not inside the package.
        assert caught[0].filename == __file__
        # The report is the one call's: the next clean answer warns no more.
        with warnings.catch_warnings():
            warnings.simplefilter("error")
            assert [p.product_name for p in kesinfo.products()] == ["Rrs_-1", "Rrs_443"]


# (what, call, the message as a pattern)
NOT_ANSWERED = [
    ("a report on a lookup that found nothing",
     lambda: kesinfo.find_product("Rrs_412", "SeaWiFS"), expected(UNOPENED, "seawifs")),
    ("the characteristics query's own failure",
     lambda: kesinfo.sensor("SeaWiFS").bands(), expected(UNOPENED, "seawifs")),
    ("a fault of the catalogue", lambda: kesinfo.find_product("chl_ocx", "AVHRR"),
     re.compile(r"\S+ Line \d+: need a default chlorophyll algorithm for this sensor")),
]  # fmt: skip


@pytest.mark.parametrize("what, call, pattern", NOT_ANSWERED, ids=[n[0] for n in NOT_ANSWERED])
def test_no_answer_with_a_message_raises_and_warns_nothing(what, call, pattern):
    with kesinfo.data_root(ROOT):
        with warnings.catch_warnings():
            warnings.simplefilter("error")
            with pytest.raises(kesinfo.DataError) as raised:
                call()
        assert pattern.fullmatch(raised.value.message), raised.value.message


def test_a_warning_filtered_into_an_error_raises_data_warning():
    with kesinfo.data_root(ROOT):
        with warnings.catch_warnings():
            warnings.simplefilter("error", kesinfo.DataWarning)
            with pytest.raises(kesinfo.DataWarning, match="unable to open"):
                kesinfo.find_product("Rrs_443", "SeaWiFS")


def test_data_warning_is_the_packages():
    assert issubclass(kesinfo.DataWarning, UserWarning)
    assert not issubclass(kesinfo.DataWarning, kesinfo.DataError)
    assert kesinfo.DataWarning.__module__ == "kesinfo"
    assert "DataWarning" in kesinfo.__all__
    again = pickle.loads(pickle.dumps(kesinfo.DataWarning("-E- m")))
    assert type(again) is kesinfo.DataWarning and str(again) == "-E- m"
