#pragma once

#include <string>
#include <string_view>

#include "database/zelbus_db.h"

namespace zelbus {

// The database as JSON, so that it can live in version control and be reviewed: fields are
// named as the model names them, texts are UTF-8, a text of several lines is an array of its
// lines, pictures are the base64 of their bitmap files.
std::string DatabaseToJson(const TZelbusDB& database);

// Reads what DatabaseToJson writes. A missing field keeps the new record's default; an unknown
// field, a wrong type, a value out of range or a text that Windows-1252 cannot hold is a
// DatabaseError naming the field.
TZelbusDB DatabaseFromJson(std::string_view json);

}  // namespace zelbus
