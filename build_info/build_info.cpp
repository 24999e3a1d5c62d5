/*
 * Each accessor reads a pointer defined elsewhere, so new values need only a relink.
 */
#include "build_info.h"

#include "stamped_values.h"

const char* VersionText() { return tovaro_quil::stamped::version_text; }
const char* RevisionId() { return tovaro_quil::stamped::revision_id; }
const char* RevisionDate() { return tovaro_quil::stamped::revision_date; }
