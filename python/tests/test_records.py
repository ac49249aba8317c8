"""The package's records are made without the dataclasses module but must
behave as the frozen dataclasses that the documentation names them. The
reference is the plain way: dataclasses.make_dataclass over the same fields.
Random values and random ways of calling (by position, by name, mixed, with
a field missing, unknown or given twice) must give the same outcome both
ways: the same repr, equality, hash, asdict, astuple, replace, pickling,
and the same errors."""

from __future__ import annotations

import copy
import dataclasses
import math
import pickle
import random
import subprocess
import sys

import pytest

import kesinfo
from conftest import python_environment

RECORDS = [kesinfo.Band, kesinfo.Sensor, kesinfo.Product, kesinfo.SensorProduct, kesinfo.Finding]
# Values that collide often enough for equal pairs, with the floats whose
# equality is not their identity.
VALUES = [None, 0, 1, -1, 443, 0.0, -0.0, 1.5, math.nan, "", "chl", "Rrs_443", (), (1, 2)]


def reference(record: type) -> type:
    """The same fields made by dataclasses itself."""
    specs = []
    for f in dataclasses.fields(record):
        options = {"repr": f.repr}
        if f.default is not dataclasses.MISSING:
            options["default"] = f.default
        specs.append((f.name, f.type, dataclasses.field(**options)))
    compared = record.__eq__ is not object.__eq__
    made = dataclasses.make_dataclass(record.__name__, specs, frozen=True, eq=compared)
    made.__qualname__ = record.__qualname__
    return made


def outcome(action):
    """What an action gives, or the type and text of what it raises."""
    try:
        return ("value", action())
    except Exception as error:  # noqa: BLE001 - the error is the outcome
        return ("raised", type(error).__name__, str(error))


def call(rng: random.Random, names: list[str]) -> tuple[list, dict]:
    """Arguments for a record's constructor: mostly valid, sometimes not."""
    values = [rng.choice(VALUES) for _ in names]
    split = rng.randint(0, len(names))
    named = list(zip(names[split:], values[split:]))
    rng.shuffle(named)  # names in any order
    args, kwargs = values[:split], dict(named)
    fault = rng.randrange(9)
    if fault == 0 and kwargs:
        kwargs.pop(rng.choice(list(kwargs)))
    elif fault == 1:
        kwargs["no_such_field"] = 1
    elif fault == 4 and kwargs:
        kwargs["no_such_field"] = kwargs.pop(rng.choice(list(kwargs)))  # as many as the fields
    elif fault == 2 and args:
        kwargs[names[0]] = 1  # given twice
    elif fault == 3:
        args.append(1)  # one too many
    return args, kwargs


@pytest.mark.parametrize("record", RECORDS + [kesinfo.NearestBand], ids=lambda r: r.__name__)
def test_records_behave_as_their_dataclasses(record):
    plain = reference(record)
    names = [f.name for f in dataclasses.fields(record)]
    rng = random.Random(f"records-{record.__name__}")
    made = []
    for _ in range(300):
        args, kwargs = call(rng, names)
        ours, theirs = outcome(lambda: record(*args, **kwargs)), outcome(lambda: plain(*args, **kwargs))
        assert ours[0] == theirs[0], (args, kwargs, ours, theirs)
        if ours[0] == "raised":
            assert ours[1] == theirs[1] == "TypeError"
            continue
        ours, theirs = ours[1], theirs[1]
        assert repr(ours) == repr(theirs)
        assert dataclasses.asdict(ours) == dataclasses.asdict(theirs)
        assert dataclasses.astuple(ours) == dataclasses.astuple(theirs)
        assert list(vars(ours)) == list(vars(theirs)) == names
        assert outcome(lambda: hash(ours)) == outcome(lambda: hash(theirs))
        name = rng.choice(names + ["not_a_field"])
        assert outcome(lambda: setattr(ours, name, 1)) == outcome(lambda: setattr(theirs, name, 1))
        assert outcome(lambda: delattr(ours, name)) == outcome(lambda: delattr(theirs, name))
        name, changed = rng.choice(names), rng.choice(VALUES)
        change = {name: changed}
        assert repr(dataclasses.replace(ours, **change)) == repr(dataclasses.replace(theirs, **change))
        assert repr(pickle.loads(pickle.dumps(ours))) == repr(ours)
        assert repr(copy.deepcopy(ours)) == repr(ours)
        made.append((ours, theirs))
        # The same values again, and one of them changed: NaN and -0.0 are
        # where equality by value and by identity part.
        fields = list(vars(ours).values())
        made.append((record(*fields), plain(*fields)))
        fields[rng.randrange(len(fields))] = rng.choice(VALUES)
        made.append((record(*fields), plain(*fields)))
    assert len(made) > 300
    # Equality of neighbours against the plain way's, and never across types.
    equal = 0
    for (a, plain_a), (b, plain_b) in zip(made, made[1:] + made[:1]):
        assert (a == b) == (plain_a == plain_b)
        assert (a != b) == (plain_a != plain_b)
        assert (a == plain_a) is False
        if a == b:
            equal += 1
            assert hash(a) == hash(b)
    assert equal > 50


def test_bands_are_compared_by_identity_and_show_no_arrays():
    bands = kesinfo.sensor("MODISA").bands()
    assert bands == bands and bands != kesinfo.sensor("MODISA").bands()
    assert hash(bands) == object.__hash__(bands)
    shown = repr(bands)
    assert shown.startswith("Bands(sensor=Sensor(id=7, name='MODISA', ")
    assert "constants" not in shown and "rows" not in shown
    assert [f.name for f in dataclasses.fields(bands) if not f.repr] == ["constants", "rows"]
    with pytest.raises(dataclasses.FrozenInstanceError):
        bands.nbands = 1


def test_dataclasses_only_when_asked():
    code = (
        "import sys, kesinfo\n"
        "kesinfo.find_product('chl_ocx', 'MODISA'); kesinfo.sensor('MODISA')\n"
        "print(sorted({'dataclasses', 'typing', 'inspect', 'threading'} & set(sys.modules)))\n"
        "import dataclasses\n"
        "print(dataclasses.is_dataclass(kesinfo.sensor('MODISA')),\n"
        "      len(dataclasses.fields(kesinfo.Product)))\n"
    )
    done = subprocess.run(
        [sys.executable, "-c", code], capture_output=True, text=True, env=python_environment({}), check=False
    )
    assert (done.returncode, done.stdout) == (0, "[]\nTrue 28\n"), done.stderr
