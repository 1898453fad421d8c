// The name manager's couple: a name and the attribute that cells named with an equal name share. The
// couple holds one reference on its name and keeps the reference its attribute was created with, so
// the attribute stays alive, ready for the next equal name, even when no cell carries it any more; the
// manager gives both back when it is destroyed.
#pragma once

class TEVGNName;
class TEVGNNameAttribute;

struct TEVGNNameToNameAttribute {
  TEVGNName* name;
  TEVGNNameAttribute* attribute;  // built from name, so it holds that same name object

  // The key of the couple's name: the manager files a couple whose name gave no key under what this
  // gives. 0 for no couple (trace 100) and when the name has no key (trace 300, after the name's own).
  static unsigned int Hash(void* iCouple);
  // 1 when the couples' names are equal, else 0, as a table of couples compares them. 0 when a couple
  // is missing (trace 100) or the names cannot be compared (trace 200).
  static int Compare(void* iFirst, void* iSecond);
};
