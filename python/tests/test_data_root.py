"""data_root() switches the data root for a block, makes the library forget
what it read, and restores the previous root; bands(eval=True) reads the
evaluation tree without leaving its values to later calls."""

from __future__ import annotations

import os
import re

import numpy as np
import pytest

import kesinfo
from conftest import SAMPLE_ROOT, catalogue, make_root, product, sensor_file


@pytest.fixture
def two_roots(tmp_path):
    """Two roots whose catalogues and MODISA bands differ."""
    first = make_root(
        tmp_path / "a",
        {
            "common/product.xml": catalogue(product("alpha"), product("refl", "visible")),
            "modis/aqua/kelvo_sensor_info.dat": sensor_file(412, 443),
        },
    )
    second = make_root(
        tmp_path / "b",
        {
            "common/product.xml": catalogue(product("beta"), product("refl", "visible")),
            "modis/aqua/kelvo_sensor_info.dat": sensor_file(412, 443, 555),
        },
    )
    return first, second


def answers() -> tuple:
    """What the current root says about the names that tell the roots apart."""
    return (
        kesinfo.find_product("alpha") is not None,
        kesinfo.find_product("beta") is not None,
        kesinfo.find_product("refl_555", "MODISA") is not None,
        tuple(kesinfo.sensor("MODISA").bands().iwave),
    )


def test_blocks_nest_and_restore(two_roots):
    first, second = two_roots
    sample = answers()
    assert sample == (False, False, False, tuple(kesinfo.sensor("MODISA").bands().iwave))
    with kesinfo.data_root(first) as root:
        assert root == str(first) == os.environ["KESDATAROOT"]
        assert answers() == (True, False, False, (412, 443))
        with kesinfo.data_root(second):
            assert answers() == (False, True, True, (412, 443, 555))
        # Catalogue and loaded sensor of the inner root are forgotten.
        assert answers() == (True, False, False, (412, 443))
        assert os.environ["KESDATAROOT"] == str(first)
    assert answers() == sample
    assert os.environ["KESDATAROOT"] == str(SAMPLE_ROOT)


@pytest.mark.parametrize("previous", [None, "", "elsewhere"])
def test_previous_value_restored(tmp_path, monkeypatch, previous):
    if previous is None:
        monkeypatch.delenv("KESDATAROOT")
    else:
        monkeypatch.setenv("KESDATAROOT", str(tmp_path / previous) if previous else "")
    before = os.environ.get("KESDATAROOT")
    with pytest.raises(RuntimeError, match="inside"):
        with kesinfo.data_root(SAMPLE_ROOT):
            assert kesinfo.find_product("chl_ocx", "MODISA") is not None
            raise RuntimeError("inside")
    assert os.environ.get("KESDATAROOT") == before


@pytest.mark.parametrize(
    "path, error", [("", ValueError), (b"/tmp", TypeError), ("a\0b", ValueError), (3, TypeError)]
)
def test_bad_roots_refused(path, error):
    with pytest.raises(error):
        with kesinfo.data_root(path):
            pass
    assert os.environ["KESDATAROOT"] == str(SAMPLE_ROOT)


def test_evaluation_tree(tmp_path):
    root = make_root(
        tmp_path,
        {
            "common/product.xml": catalogue(product("refl", "visible")),
            "modis/aqua/kelvo_sensor_info.dat": sensor_file(412, 443, F0=[10, 20]),
            "eval/modis/aqua/kelvo_sensor_info.dat": sensor_file(412, 555, 3959, F0=[1, 2, 3]),
        },
    )
    modisa = kesinfo.sensor("MODISA")
    with kesinfo.data_root(root):
        plain = modisa.bands()
        assert (tuple(plain.iwave), tuple(plain.Fobar), plain.eval) == ((412, 443), (10, 20), False)
        # The library records the loaded sensor by id alone: without the
        # package's reloads the evaluation load would answer from memory.
        evaluated = modisa.bands(eval=True)
        assert tuple(evaluated.iwave) == (412, 555, 3959) and evaluated.eval
        assert (evaluated.nbands, evaluated.nbands_ir) == (2, 1)
        np.testing.assert_array_equal(evaluated.Fobar, [1, 2, 3])
        # ... and the lookup would then see the evaluation tree's bands.
        assert kesinfo.find_product("refl_443", modisa) is not None
        assert kesinfo.find_product("refl_555", modisa) is None
        assert tuple(modisa.bands().iwave) == (412, 443)
        assert tuple(modisa.bands(eval=True).iwave) == (412, 555, 3959)


def test_a_root_that_is_no_directory_is_refused_at_once(tmp_path):
    file = tmp_path / "product.xml"
    file.write_text("<products/>")
    for path, error in [(tmp_path / "missing", FileNotFoundError), (file, NotADirectoryError)]:
        with pytest.raises(error, match=re.escape(str(path))):
            kesinfo.data_root(path)
    # Nothing was switched: the sample root answers on.
    assert os.environ["KESDATAROOT"] == str(SAMPLE_ROOT)
    assert kesinfo.find_product("chl_ocx", "MODISA") is not None
