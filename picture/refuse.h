#pragma once

#include <QString>
#include <optional>

namespace picture {

// How every reader and writer here fails: the reason goes to *error when the caller asked for
// one, and the empty result goes back (`return Refuse(error, reason);` in a function that returns
// an optional).
inline std::nullopt_t Refuse(QString* error, const QString& reason) {
    if (error) *error = reason;
    return std::nullopt;
}

}  // namespace picture
