#pragma once
#include <QString>

#include "shell/api_client.h"
#include "shell/json_text.h"

namespace app::clientrecord {

// Whether the shop's client record, as fetch_client answers it (`client_data`),
// holds every value of a save or update's fields: the name, the numbers, the
// address and the rest, each compared with its record key (dates as days, since
// the record gives them in its own form; blanks around a value aside). The user, the
// branch and the client code are no part of the record and are not compared.
bool holds(const RawJson& record, const FormFields& sent);

// The record's values for the fields `holds` compares, as the record gives them:
// what a form loaded, to tell later whether another write changed the record.
FormFields valuesOf(const RawJson& record);

// Whether two records give the same values (valuesOf of each).
bool sameValues(const FormFields& a, const FormFields& b);

}  // namespace app::clientrecord
