#include "oldformat/normaliser.h"

// The converter's instance is built once, here.
template class BasicTextNormaliser<NoObserver>;
