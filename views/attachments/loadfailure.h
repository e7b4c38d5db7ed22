#pragma once

#include <QString>

// Why an attachment's picture could not be shown.
enum class LoadFailure : unsigned char {
    None,
    Missing,
    NoAccess,
    ReadError,
    NotAFile,
    Empty,
    TooLarge,
    UnknownFormat,
    Damaged,
    NotPdf,
    DamagedPdf,
    Encrypted,
    NotRendered,
};

// The short reason shown in the picture's place and its tool tip.
QString loadFailureText(LoadFailure failure);

// The failure of an open that set errno to error.
LoadFailure openFailure(int error);
