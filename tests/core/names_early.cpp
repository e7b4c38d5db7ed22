#include "names.h"

#include <QStringList>

// Built during static initialisation, before main, from the vocabulary.
extern const QStringList g_earlyNames;
const QStringList g_earlyNames = {TagName::PackListTag, InputName::scGuid, AttrName::NameAttr, Pref::Packstructs,
                                  Key::zipFolder, Key::ImageSettings};
