"""Names: construction, equality, match, hash, content and records."""

import pytest

import tevgn


@pytest.mark.parametrize(
    "strings, simple, content",
    [
        ("a", True, ("a",)),
        (["a"], True, ("a",)),
        (["a", "b"], False, ("a", "b")),
        (("x", "y", "z"), False, ("x", "y", "z")),
    ],
)
def test_built_from_strings(strings, simple, content):
    name = tevgn.Name(strings)
    assert name.is_simple is simple
    assert name.content == content
    assert tevgn.Name.from_bytes(name.to_bytes()) == name
    assert tevgn.Name.from_bytes(name.to_bytes()).content == content


@pytest.mark.parametrize("strings", [[], [""], ["a\0b"]])
def test_refused_content_raises_with_the_trace_chain(strings):
    with pytest.raises(tevgn.NamingError, match="the library refused the name") as raised:
        tevgn.Name(strings)
    assert "failure traces, innermost first" in str(raised.value)
    assert "TEVGNNameRoot::BuildFromContent" in str(raised.value)
    if strings == ["a\0b"]:
        assert "['a\\x00b']" in str(raised.value)


def test_equality_match_and_hash():
    ab, ab2, a, c = tevgn.Name(["a", "b"]), tevgn.Name(["a", "b"]), tevgn.Name("a"), tevgn.Name("c")
    assert ab == ab2 and ab is not ab2
    assert hash(ab) == hash(ab2)
    assert ab != a and a != c
    assert ab.match(a) and a.match(ab)
    assert not a.match(c)
    assert len({ab, ab2, a, tevgn.Name("a"), c}) == 3
    assert ab != "a,b"  # a name is never equal to a string


def test_record_is_pinned():
    # The record of a composed name of two strings, as model files hold it.
    assert tevgn.Name(["a", "b"]).to_bytes() == b"\x00\x02\x00\x00\x00\x01\x00\x00\x00a\x01\x00\x00\x00b"


@pytest.mark.parametrize(
    "record, message",
    [
        (b"", "name record"),
        (tevgn.Name(["a", "b"]).to_bytes()[:-1], "name record"),
        (tevgn.Name(["a", "b"]).to_bytes() + b"\x00", "1 bytes left"),
    ],
)
def test_bad_records_are_refused(record, message):
    with pytest.raises(tevgn.NamingError, match=message):
        tevgn.Name.from_bytes(record)
