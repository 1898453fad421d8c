"""OCCT recipes built through the module: a design change keeps the names, as `tevgn occt` gives them."""

import json
import subprocess

import pytest

import tevgn
from conftest import RECIPES

if not tevgn.HAS_OCCT:
    pytest.skip("the module is built without the OCCT bridge (tevgn.HAS_OCCT is false)", allow_module_level=True)

SLOTTED = RECIPES / "slotted-block.json"


def names(model):
    return [[(cell.label, cell.name) for cell in body] for body in model]


@pytest.mark.parametrize(
    "recipe, params, new_in_part",
    [
        ("slotted-block", {"depth": 30}, 0),  # a deeper slot: the same cells, every name kept
        ("hole-pattern", {"count": 5}, 12),  # two more holes: their cells new, the rest kept
    ],
)
def test_a_design_change_keeps_the_names(tool, tmp_path, recipe, params, new_in_part):
    path = RECIPES / f"{recipe}.json"
    written = tevgn.run_recipe(path)
    changed = tevgn.run_recipe(path, params=params)
    bodies = tevgn.diff(written, changed)
    for body in bodies:
        assert body["counts"]["lost"] == body["counts"]["related"] == 0, body["old_body"]
    part = next(body for body in bodies if body["old_body"] == written.bodies[-1].name)
    assert part["counts"]["new"] == new_in_part and part["counts"]["kept"] > 0
    # The tool builds the same model from the same recipe and change.
    saved = tmp_path / f"{recipe}.model"
    change = [argument for name, value in params.items() for argument in ("-p", f"{name}={value}")]
    subprocess.run([tool, "-q", "occt", str(path), *change, "-o", str(saved)], check=True)
    assert names(tevgn.load_model(str(saved))) == names(changed)


def test_a_recipe_from_a_path_a_text_or_a_dict_and_its_history():
    text = SLOTTED.read_text()
    models = [tevgn.run_recipe(source, {"depth": 30}) for source in (SLOTTED, str(SLOTTED), text, json.loads(text))]
    for model in models[1:]:
        assert names(model) == names(models[0])
    history = models[0].history
    assert history["version"] == 1 and len(history["operations"]) == 4
    # The history names the part again without OCCT: the same names.
    assert names(tevgn.run_history(history)) == names(models[0])
    assert tevgn.run_history(history).history is None  # only a recipe's run keeps one


@pytest.mark.parametrize(
    "recipe, params, error, message",
    [
        (SLOTTED, {"nope": 1}, tevgn.RecipeError, r'slotted-block\.json: no parameter "nope" to set'),
        ("/no/such/recipe.json", None, tevgn.RecipeError, r"^/no/such/recipe\.json: cannot read the file"),
        ('{"version": 1, "steps": [{"id": "a", "cut": ["x", "y"]}]}', None, tevgn.RecipeError,
         r'^<string>: step 1 \(a\): "cut": no earlier step "x"'),
        ("{oops", None, tevgn.RecipeError, r"^<string>:1:2: .*parse error"),
        (SLOTTED, {"depth": "deep"}, TypeError, r"depth takes a number"),
        (42, None, TypeError, r"a path, a JSON text or a dict"),
    ],
)
def test_bad_recipes_raise(recipe, params, error, message):
    with pytest.raises(error, match=message):
        tevgn.run_recipe(recipe, params)
    assert issubclass(tevgn.RecipeError, tevgn.Error)
