// The one source of a layer-check object: the object is the subsystem's whole archive, linked alone.
