#pragma once

#include "abstractcontrol.h"

// The root of one package structure, with the attributes of its target file.
class PackControl : public AbstractControl
{
public:
    explicit PackControl(AbstractControl* parent);
    ControlType controlType() const override { return ControlType::Pack; }
    void readAddPropsFromXml(QXmlStreamReader* reader) override;

    QString queryPath;
    QString formTablePath;
    QString schemaPath;
    QString xmlNamespace;
    QString schema;
    QString encoding;
    QString ext;
    QString suf;
    QString pref;
    QString transformQuery;
    QString loadQuery;
    QString nameQuery;
    QString matchQuery;
    bool useUrl = false;
    bool actual = true;
};
