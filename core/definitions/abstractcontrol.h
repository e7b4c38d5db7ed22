#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

class QTextStream;
class QXmlStreamReader;

// A node of the package-structure definition tree. Nodes are never freed:
// the tree lives as long as the process.
class AbstractControl
{
public:
    enum class ControlType { Group = 0, Input = 1, FormTable = 2, Pack = 3, PackList = 4 };
    // Far deeper than any real structure, shallow enough for every recursion over the tree.
    static constexpr int maxNesting = 64;

    explicit AbstractControl(AbstractControl* parent);
    AbstractControl(const AbstractControl&) = delete;
    AbstractControl& operator=(const AbstractControl&) = delete;

    virtual ControlType controlType() const = 0;
    virtual void readAddPropsFromXml(QXmlStreamReader* reader);
    virtual void initControl();

    // Reading from the package-structure files.
    void readFromXmlFile(const QString& fileName);
    void readFromXml(QXmlStreamReader* reader);
    void readMainPropsFromXml(QXmlStreamReader* reader);
    void checkPossibleAttributes(QXmlStreamReader* reader);
    void readChildControlsFromXml(QXmlStreamReader* reader);

    const QStringList& fullXPathList() const;
    AbstractControl* findChild(ControlType type, const QString& name) const;
    AbstractControl* findChild(const QString& path, bool nested, int* row, int* index, int* depth) const;
    QString labelText(bool marks) const;
    QString headerText(bool marks) const;
    QString labelPath(bool marks, bool skipTop, bool throughGroups) const;
    bool absolutelyRequired() const;
    bool hasConditionalRequiredChildren() const;
    bool hasExclusiveChildren() const;
    int indexByNameReal(const QString& name) const;
    int indexByNameNested(const QString& name) const;
    void printPropsReal(QTextStream& out, bool nested) const;
    void printPropsGrouped(QTextStream& out, bool nested) const;

    static QString controlTypeName(ControlType type);

    QSet<QString> possibleAttributes;
    QString name;
    QString label;
    QString header;
    QString tip;
    QString xpath;
    bool required = false;
    bool exclusive = false;
    mutable QStringList fullXPaths;
    mutable QHash<QString, int> realIndexByName;
    mutable QHash<QString, int> nestedIndexByName;
    bool loaded = false;
    AbstractControl* realParent = nullptr;
    AbstractControl* parent = nullptr;
    QList<AbstractControl*> realChildren;
    QList<AbstractControl*> children;
    QList<AbstractControl*> nestedFormTables;

protected:
    // The tree is never destroyed through a base pointer.
    ~AbstractControl() = default;

    // Applies a non-empty attribute that names a file or sub-folder of a resource folder;
    // a value that could lead outside that folder is refused with a status line.
    static void readConfinedAttr(QString& target, const QString& attribute, QXmlStreamReader* reader);

private:
    QString withMarks(QString text, bool marks) const;
    int depthOfRealAncestors() const;
    int depthOfAncestors() const;
    void printLine(QTextStream& out, int indent, bool grouped) const;
};
