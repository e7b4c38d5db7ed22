/*
 * Reads the attributes of a package structure's target file, sending the three folder attributes
 * through the confined reader, and fills defaults for whatever is left empty.
 */
#include "packcontrol.h"

#include "helpers.h"
#include "names.h"

#include <QXmlStreamReader>

PackControl::PackControl(AbstractControl* parent)
    : AbstractControl(parent)
{
    possibleAttributes.unite({ AttrName::QueryPathAttr, AttrName::FormTablePathAttr, AttrName::SchemaPathAttr,
        AttrName::NamespaceAttr, AttrName::SchemaAttr, AttrName::SufAttr, AttrName::PrefAttr, AttrName::ExtAttr,
        AttrName::EncodingAttr, AttrName::TransformQueryAttr, AttrName::LoadQueryAttr, AttrName::NameQueryAttr,
        AttrName::MatchQueryAttr, AttrName::UseUrlAttr, AttrName::ActualAttr });
}

void PackControl::readAddPropsFromXml(QXmlStreamReader* reader)
{
    // The three sub-folders become parts of resource paths.
    readConfinedAttr(queryPath, AttrName::QueryPathAttr, reader);
    readConfinedAttr(formTablePath, AttrName::FormTablePathAttr, reader);
    readConfinedAttr(schemaPath, AttrName::SchemaPathAttr, reader);
    // The remaining texts are read as plain strings, without the folder confinement.
    readStringAttr(xmlNamespace, AttrName::NamespaceAttr, reader);
    readStringAttr(schema, AttrName::SchemaAttr, reader);
    readStringAttr(suf, AttrName::SufAttr, reader);
    readStringAttr(pref, AttrName::PrefAttr, reader);
    readStringAttr(ext, AttrName::ExtAttr, reader);
    readStringAttr(encoding, AttrName::EncodingAttr, reader);
    readStringAttr(transformQuery, AttrName::TransformQueryAttr, reader);
    readStringAttr(loadQuery, AttrName::LoadQueryAttr, reader);
    readStringAttr(nameQuery, AttrName::NameQueryAttr, reader);
    readStringAttr(matchQuery, AttrName::MatchQueryAttr, reader);
    const QXmlStreamAttributes attributes = reader->attributes();
    const QString useUrlText = attributes.value(AttrName::UseUrlAttr).toString();
    // The booleans change only when the attribute is present, so actual stays true and useUrl
    // stays false unless they are given.
    if (!useUrlText.isEmpty())
        useUrl = isTrue(useUrlText);
    const QString actualText = attributes.value(AttrName::ActualAttr).toString();
    if (!actualText.isEmpty())
        actual = isTrue(actualText);

    // Defaults come after all reads: each empty folder falls back to the pack's name, so a pack
    // named P with no folder attributes uses P for all three.
    if (queryPath.isEmpty())
        queryPath = name;
    if (formTablePath.isEmpty())
        formTablePath = name;
    if (schemaPath.isEmpty())
        schemaPath = name;
    // The extension then defaults to xml and the encoding to UTF-8.
    if (ext.isEmpty())
        ext = QStringLiteral("xml");
    if (encoding.isEmpty())
        encoding = QStringLiteral("UTF-8");
}
