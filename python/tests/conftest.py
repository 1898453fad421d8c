"""Fixtures of the tevgn module's tests: the example histories, the tool and the boundary model."""

import os
import pathlib
import subprocess

import pytest

EXAMPLES = pathlib.Path(os.environ.get("TEVGN_EXAMPLES", pathlib.Path(__file__).parents[2] / "examples/histories"))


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
def boundary_model(tmp_path_factory):
    writer = os.environ.get("TEVGN_BOUNDARY_MODEL")
    if not writer:
        pytest.skip("TEVGN_BOUNDARY_MODEL (the boundary model writer) is not set")
    path = tmp_path_factory.mktemp("boundary") / "square.model"
    subprocess.run([writer, str(path)], check=True)
    return path
