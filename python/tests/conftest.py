"""Fixtures of the tevgn module's tests: the example histories and recipes, the tool and the boundary models."""

import os
import pathlib
import subprocess

import pytest

EXAMPLES = pathlib.Path(os.environ.get("TEVGN_EXAMPLES", pathlib.Path(__file__).parents[2] / "examples/histories"))
RECIPES = pathlib.Path(os.environ.get("TEVGN_RECIPES", pathlib.Path(__file__).parents[2] / "examples/occt"))


@pytest.fixture(scope="session")
def before_path():
    return EXAMPLES / "block-pad-fillet.json"


@pytest.fixture(scope="session")
def after_path():
    return EXAMPLES / "block-pad-fillet-changed.json"


@pytest.fixture(scope="session")
def tool():
    path = os.environ.get("TEVGN_TOOL")
    if not path:
        pytest.skip("TEVGN_TOOL (the tevgn command) is not set")
    return path


@pytest.fixture(scope="session")
def saved_models(tmp_path_factory, before_path, after_path):
    """Both example histories run and saved through the module: (before.model, after.model)."""
    import tevgn

    folder = tmp_path_factory.mktemp("models")
    paths = []
    for name, history in (("before", before_path), ("after", after_path)):
        path = folder / f"{name}.model"
        tevgn.run_history(history).save(str(path))
        paths.append(path)
    return tuple(paths)


@pytest.fixture(scope="session")
def square(tmp_path_factory):
    """The boundary case's model file, written once per naming: "" (unnamed), "named" or "sides"."""
    writer = os.environ.get("TEVGN_BOUNDARY_MODEL")
    if not writer:
        pytest.skip("TEVGN_BOUNDARY_MODEL (the boundary model writer) is not set")
    folder = tmp_path_factory.mktemp("boundary")
    written = {}

    def write(naming=""):
        if naming not in written:
            path = folder / f"square-{naming or 'unnamed'}.model"
            subprocess.run([writer, str(path), *([naming] if naming else [])], check=True)
            written[naming] = path
        return written[naming]

    return write


@pytest.fixture(scope="session")
def boundary_model(square):
    return square()
