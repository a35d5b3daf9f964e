// matrix-au: the mid/side matrix's component entry.
#include <AUComponentEntry.h>

#include "matrix.h"

TAMBLOR_AU_ENTRY(matrix, fourcc("aufx"), fourcc("Mtrx"), fourcc("TMBR"));
