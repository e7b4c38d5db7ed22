/*
 * Holds the tree of control definitions and reads it from package-structure XML files. Each
 * control records its parent and its realParent, the nearest ancestor that is not a group;
 * children holds direct children, realChildren also holds controls reached through groups.
 * readFromXmlFile locates a control's file by its kind; readFromXml reads attributes, then
 * children recursively, then a form table's own file, then runs initControl. Lookups such as full
 * XPaths and name indexes are cached on first use, so they expect a finished tree. A static stack
 * of files being read stops a form table from including itself.
 */
#include "abstractcontrol.h"

#include "formtablecontrol.h"
#include "groupcontrol.h"
#include "helpers.h"
#include "inputcontrol.h"
#include "names.h"
#include "packcontrol.h"
#include "resourcepaths.h"
#include "xpathutil.h"

#include <QFile>
#include <QTextStream>
#include <QXmlStreamReader>

AbstractControl::AbstractControl(AbstractControl* parent)
    : parent(parent)
{
    // Attribute names checkPossibleAttributes accepts without a warning.
    possibleAttributes = {AttrName::NameAttr,  AttrName::LabelAttr,    AttrName::HeaderAttr,   AttrName::TipAttr,
                          AttrName::XPathAttr, AttrName::RequiredAttr, AttrName::ExclusiveAttr};
    realParent = parent;
    // Groups are skipped: for an input in a group in a form table, realParent is the form table.
    while (realParent && realParent->controlType() == ControlType::Group)
        realParent = realParent->parent;
    // The node joins both lists of its parent and, when reached through groups, its realParent's
    // realChildren. With table > group1 > group2 > input, the input is in group2's lists and the
    // table's realChildren, not in group1's.
    if (parent) {
        parent->realChildren.append(this);
        parent->children.append(this);
        if (realParent && realParent != parent)
            realParent->realChildren.append(this);
    }
}

void AbstractControl::readAddPropsFromXml(QXmlStreamReader*)
{
}

void AbstractControl::initControl()
{
}

QString AbstractControl::controlTypeName(ControlType type)
{
    switch (type) {
    case ControlType::Group:
        return QStringLiteral("Group");
    case ControlType::Input:
        return QStringLiteral("Input");
    case ControlType::FormTable:
        return QStringLiteral("FormTable");
    case ControlType::Pack:
        return QStringLiteral("Pack");
    case ControlType::PackList:
        return QStringLiteral("PackList");
    }
    return QString();
}

const QStringList& AbstractControl::fullXPathList() const
{
    // An empty cache counts as not yet built, so a control whose list comes out empty rebuilds it
    // on every call.
    if (!fullXPaths.isEmpty())
        return fullXPaths;
    // The xpath may hold alternatives separated by ';'; each is joined to every parent path, so 2
    // parent paths and 3 alternatives give 6. A reference table's paths stand on their own.
    const QStringList parts = xpath.split(QLatin1Char(';'));
    const QStringList parentPaths = parent ? parent->fullXPathList() : QStringList();
    const bool isRef = controlType() == ControlType::FormTable && static_cast<const FormTableControl*>(this)->ref;
    if (isRef || parentPaths.isEmpty()) {
        fullXPaths = parts;
    } else {
        for (const QString& p : parentPaths) {
            for (const QString& o : parts)
                fullXPaths.append(concatPath(p, o));
        }
    }
    return fullXPaths;
}

AbstractControl* AbstractControl::findChild(ControlType type, const QString& childName) const
{
    // Depth-first: a child is tested before its subtree, so the first match in tree order wins; an
    // empty name matches any name.
    for (AbstractControl* child : children) {
        if (child->controlType() == type && (childName.isEmpty() || child->name == childName))
            return child;
        if (AbstractControl* found = child->findChild(type, childName))
            return found;
    }
    return nullptr;
}

namespace {

// The first of the node's full paths that matches decides; returns whether one did.
bool matchFirstPath(const AbstractControl* node, const QString& path, int* depth, int* row)
{
    for (const QString& candidatePath : node->fullXPathList()) {
        if (XPathUtil::compareXPath(path, candidatePath, depth, row))
            return true;
    }
    return false;
}

bool isRefTable(const AbstractControl* node)
{
    return node->controlType() == AbstractControl::ControlType::FormTable
        && static_cast<const FormTableControl*>(node)->ref;
}

} // namespace

AbstractControl* AbstractControl::findChild(const QString& path, bool nested, int* row, int* index, int* depth) const
{
    // Reference tables are never candidates.
    const QList<AbstractControl*>& candidates = nested ? nestedFormTables : realChildren;
    AbstractControl* result = nullptr;
    int bestDepth = -1;
    int bestRow = 0;
    int bestIndex = -1;
    for (int i = 0; i < candidates.size(); ++i) {
        AbstractControl* candidate = candidates.at(i);
        if (isRefTable(candidate))
            continue;
        int d = -1;
        int r = 0;
        bool matched = false;
        // A candidate without its own xpath matches through the first of its real children that
        // has one and matches.
        if (!candidate->xpath.isEmpty()) {
            matched = matchFirstPath(candidate, path, &d, &r);
        } else {
            for (const AbstractControl* child : candidate->realChildren) {
                if (child->xpath.isEmpty())
                    continue;
                if (matchFirstPath(child, path, &d, &r)) {
                    matched = true;
                    break;
                }
            }
        }
        // The deepest match wins; on equal depth the earlier candidate stays.
        if (matched && d > bestDepth) {
            result = candidate;
            bestDepth = d;
            bestRow = r;
            bestIndex = i;
        }
    }
    // Without a match the caller's outputs are left untouched.
    if (result) {
        if (row)
            *row = bestRow;
        if (index)
            *index = bestIndex;
        if (depth)
            *depth = bestDepth;
    }
    return result;
}

QString AbstractControl::withMarks(QString text, bool marks) const
{
    if (marks) {
        // Required adds '*' and exclusive then '^', giving e.g. "Name*^".
        if (required)
            text += QLatin1Char('*');
        if (exclusive)
            text += QLatin1Char('^');
    }
    return text;
}

QString AbstractControl::labelText(bool marks) const
{
    return withMarks(label, marks);
}

QString AbstractControl::headerText(bool marks) const
{
    return withMarks(header, marks);
}

QString AbstractControl::labelPath(bool marks, bool skipTop, bool throughGroups) const
{
    QStringList labels;
    for (const AbstractControl* node = this; node && node->controlType() != ControlType::PackList;
         node = throughGroups ? node->parent : node->realParent)
        labels.append(node->labelText(marks));
    if (skipTop && !labels.isEmpty())
        labels.removeLast();
    QString result;
    for (int i = labels.size() - 1; i >= 0; --i) {
        if (!result.isEmpty())
            result += QLatin1Char('/');
        result += labels.at(i);
    }
    return result;
}

bool AbstractControl::absolutelyRequired() const
{
    if (!required)
        return false;
    // A control inside groups is fully required only if every group between it and its realParent
    // is required too.
    if (!parent || parent == realParent)
        return true;
    for (const AbstractControl* node = parent; node && node != realParent; node = node->parent) {
        if (!node->required)
            return false;
    }
    return true;
}

// True when some real child reached through groups has, on its way up, a required node directly
// under a non-required one, as with a required input in a non-required group.
bool AbstractControl::hasConditionalRequiredChildren() const
{
    for (const AbstractControl* child : realChildren) {
        if (child->parent == this)
            continue;
        bool flag = child->required;
        for (const AbstractControl* node = child->parent; node && node != this; node = node->parent) {
            if (!node->required && flag)
                return true;
            flag = node->required;
        }
    }
    return false;
}

bool AbstractControl::hasExclusiveChildren() const
{
    // The control's own flag counts, as does any group between a real child and this control.
    if (exclusive)
        return true;
    for (const AbstractControl* child : realChildren) {
        for (const AbstractControl* node = child->parent; node && node != this; node = node->parent) {
            if (node->exclusive)
                return true;
        }
    }
    return false;
}

int AbstractControl::indexByNameReal(const QString& childName) const
{
    // Built once on first call; unnamed children are left out, and for a repeated name the later
    // index replaces the earlier.
    if (realIndexByName.isEmpty()) {
        for (int i = 0; i < realChildren.size(); ++i) {
            if (!realChildren.at(i)->name.isEmpty())
                realIndexByName.insert(realChildren.at(i)->name, i);
        }
    }
    return realIndexByName.value(childName, -1);
}

int AbstractControl::indexByNameNested(const QString& childName) const
{
    if (nestedIndexByName.isEmpty()) {
        // Unlike the real index, nested tables are indexed even with an empty name.
        for (int i = 0; i < nestedFormTables.size(); ++i)
            nestedIndexByName.insert(nestedFormTables.at(i)->name, i);
    }
    return nestedIndexByName.value(childName, -1);
}

int AbstractControl::depthOfRealAncestors() const
{
    int depth = 0;
    // Zero for the top of the tree.
    for (const AbstractControl* node = realParent; node; node = node->realParent)
        ++depth;
    return depth;
}

int AbstractControl::depthOfAncestors() const
{
    int depth = 0;
    for (const AbstractControl* node = parent; node; node = node->parent)
        ++depth;
    return depth;
}

void AbstractControl::printLine(QTextStream& out, int indent, bool grouped) const
{
    // One tab-separated line, indented with one tab per level.
    out << QString(indent, QLatin1Char('\t')) << controlTypeName(controlType()) << '\t' << name << '\t' << label
        << '\t' << xpath << '\t' << fullXPathList().join(QLatin1Char(';'));
    if (grouped) {
        out << '\t' << QStringLiteral("РОД:");
        if (realParent)
            out << realParent->name << '|' << realParent->label;
        else
            out << QStringLiteral("НЕТ");
    }
    out << '\n';
}

void AbstractControl::printPropsReal(QTextStream& out, bool nested) const
{
    // Nested tables are printed after all real children.
    printLine(out, depthOfRealAncestors(), false);
    for (const AbstractControl* child : realChildren)
        child->printPropsReal(out, nested);
    if (nested) {
        for (const AbstractControl* table : nestedFormTables)
            table->printPropsReal(out, nested);
    }
}

void AbstractControl::printPropsGrouped(QTextStream& out, bool nested) const
{
    printLine(out, depthOfAncestors(), true);
    // Children get nested = false, so only this control's own nested tables are printed.
    for (const AbstractControl* child : children)
        child->printPropsGrouped(out, false);
    if (nested) {
        for (const AbstractControl* table : nestedFormTables)
            table->printPropsGrouped(out, nested);
    }
}

// Reading the package-structure files.

namespace {

// Definition files being read right now, outermost first; a form table that would
// read one of them again nests itself.
QStringList& filesBeingRead()
{
    // A stack: each read pushes its path and pops it when done.
    static QStringList files;
    return files;
}

class FileReadingScope
{
public:
    // Push and pop are tied to the scope, so every exit path of a read pops its file.
    explicit FileReadingScope(const QString& path) { filesBeingRead().append(path); }
    ~FileReadingScope() { filesBeingRead().removeLast(); }
    FileReadingScope(const FileReadingScope&) = delete;
    FileReadingScope& operator=(const FileReadingScope&) = delete;
};

const PackControl* enclosingPack(const AbstractControl* node)
{
    for (; node; node = node->realParent) {
        if (node->controlType() == AbstractControl::ControlType::Pack)
            return static_cast<const PackControl*>(node);
    }
    return nullptr;
}

QString formTableFolder(const PackControl* pack)
{
    // The pack's formTablePath names the folder when set, otherwise the pack's name.
    return concatPath(Pref::Formtables, pack->formTablePath.isEmpty() ? pack->name : pack->formTablePath);
}

// What each kind may hold; anything else would give a tree the tables and views
// cannot represent (an input directly in a pack, a pack inside a form table).
QStringList allowedChildTags(const AbstractControl* node)
{
    switch (node->controlType()) {
    case AbstractControl::ControlType::PackList:
        return { TagName::PackTag };
    case AbstractControl::ControlType::Pack:
        return { TagName::FormTableTag, TagName::GroupTag };
    case AbstractControl::ControlType::FormTable:
        return { TagName::InputTag, TagName::GroupTag, TagName::FormTableTag };
    case AbstractControl::ControlType::Group:
        // A group takes the rules of the real control holding it; a group with no real parent may
        // hold nothing.
        return node->realParent ? allowedChildTags(node->realParent) : QStringList();
    case AbstractControl::ControlType::Input:
        break;
    }
    return {};
}

// Whether a form table of this name, placed under `holder`, would read a definition file
// that encloses it: one already being read, or that of an enclosing form table.
bool nestsItself(const AbstractControl* holder, const QString& tableName)
{
    // First an enclosing form table of the same file name, the holder included; then the resolved
    // path already being read.
    if (tableName.isEmpty())
        return false;
    const QString file = checkExt(tableName, QStringLiteral("xml"));
    for (const AbstractControl* node = holder; node; node = node->parent) {
        if (node->controlType() == AbstractControl::ControlType::FormTable
            && checkExt(node->name, QStringLiteral("xml")) == file)
            return true;
    }
    const PackControl* pack = enclosingPack(holder);
    if (!pack)
        return false;
    const QString path = locateInResource(formTableFolder(pack), file);
    return !path.isEmpty() && filesBeingRead().contains(path);
}

AbstractControl* createChild(const QString& tag, AbstractControl* parent)
{
    if (tag == TagName::GroupTag)
        return new GroupControl(parent);
    if (tag == TagName::InputTag)
        return new InputControl(parent);
    if (tag == TagName::FormTableTag)
        return new FormTableControl(parent);
    // The other tags are filtered out before this call, so only a pack tag reaches here.
    return new PackControl(parent);
}

} // namespace

void AbstractControl::readConfinedAttr(QString& target, const QString& attribute, QXmlStreamReader* reader)
{
    const QString value = reader->attributes().value(attribute).toString();
    if (value.isEmpty())
        return;
    // A rejected path is reported and the target keeps its old value.
    if (!isConfinedRelativePath(value)) {
        showStatus(
            QStringLiteral("Ошибка! Атрибут %1 содержит недопустимый путь и не учитывается: %2").arg(attribute, value));
        return;
    }
    target = value;
}

void AbstractControl::readFromXmlFile(const QString& fileName)
{
    if (loaded)
        return;
    // Set first, so that a file that fails is never tried again.
    loaded = true;

    QString tag;
    QString folder;
    switch (controlType()) {
    case ControlType::PackList:
        tag = TagName::PackListTag;
        folder = Pref::Settings;
        break;
    case ControlType::Pack:
        tag = TagName::PackTag;
        folder = Pref::Packstructs;
        break;
    // Braces give the pack pointer its own scope within the switch.
    case ControlType::FormTable: {
        const PackControl* pack = enclosingPack(this);
        if (!pack) {
            showStatus(
                QStringLiteral("Ошибка! Таблица формы %1 - %2 не входит в пакет, файл её описания не загружается")
                    .arg(name, label));
            return;
        }
        tag = TagName::FormTableTag;
        folder = formTableFolder(pack);
        break;
    }
    default:
        return;
    }

    // With no file name given, the control's own name is used.
    const QString base = fileName.isEmpty() ? name : fileName;
    const QString path = locateInResource(folder, checkExt(base, QStringLiteral("xml")));
    if (path.isEmpty()) {
        showStatus(QStringLiteral("Ошибка! Невозможно найти файл для загрузки: ") + base);
        return;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        showStatus(QStringLiteral("Ошибка! Невозможно открыть файл: ") + path);
        return;
    }
    // The path stays on the stack through the whole read, including the nested form tables it
    // loads, so nestsItself can see it.
    const FileReadingScope scope(path);
    QXmlStreamReader reader(&file);
    while (!reader.atEnd()) {
        // Only the first element with the expected tag is read; anything after it is ignored.
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == tag) {
            readFromXml(&reader);
            return;
        }
    }
    // Reached only when no such element was found; a well-formed file without it is passed over
    // silently.
    if (reader.hasError())
        showStatus(QStringLiteral("Ошибка! Неправильная структура файла: ") + path);
}

void AbstractControl::readFromXml(QXmlStreamReader* reader)
{
    readMainPropsFromXml(reader);
    readAddPropsFromXml(reader);
    // Runs after the main attributes, so the warning can name the control.
    checkPossibleAttributes(reader);
    // Inputs hold nothing; reading their content as children too reports and skips it,
    // so every element ends at its own end tag.
    readChildControlsFromXml(reader);
    if (reader->hasError())
        showStatus(
            QStringLiteral("Ошибка! Неправильная структура XML для контрола: ") + name + QStringLiteral(" - ") + label);
    // A form table's own file is read after its inline content, into the same node; the loaded
    // flag limits this to one read.
    if (controlType() == ControlType::FormTable)
        readFromXmlFile(name);
    initControl();
}

void AbstractControl::readMainPropsFromXml(QXmlStreamReader* reader)
{
    readConfinedAttr(name, AttrName::NameAttr, reader);
    readStringAttr(label, AttrName::LabelAttr, reader);
    readStringAttr(header, AttrName::HeaderAttr, reader);
    readStringAttr(tip, AttrName::TipAttr, reader);
    readStringAttr(xpath, AttrName::XPathAttr, reader);
    const QXmlStreamAttributes attributes = reader->attributes();
    const QString requiredText = attributes.value(AttrName::RequiredAttr).toString();
    if (!requiredText.isEmpty())
        required = isTrue(requiredText);
    const QString exclusiveText = attributes.value(AttrName::ExclusiveAttr).toString();
    if (!exclusiveText.isEmpty())
        exclusive = isTrue(exclusiveText);
    // Without a header the label stands in for it.
    if (header.isEmpty())
        header = label;
}

void AbstractControl::checkPossibleAttributes(QXmlStreamReader* reader)
{
    QStringList unknown;
    const QXmlStreamAttributes attributes = reader->attributes();
    for (const QXmlStreamAttribute& attribute : attributes) {
        const QString attributeName = attribute.qualifiedName().toString();
        if (!possibleAttributes.contains(attributeName))
            unknown.append(attributeName);
    }
    if (!unknown.isEmpty())
        showStatus(QStringLiteral("Предупреждение. Элемент: %1 - %2 содержит недопустимые атрибуты: %3")
                       .arg(name, label, unknown.join(QStringLiteral(", "))));
}

void AbstractControl::readChildControlsFromXml(QXmlStreamReader* reader)
{
    // Nested elements of the same name are consumed by the recursive reads, so the first matching
    // end tag seen here is this element's own.
    const QString elementName = reader->name().toString();
    const QStringList allowed = allowedChildTags(this);
    while (!reader->atEnd()) {
        const QXmlStreamReader::TokenType token = reader->readNext();
        if (token == QXmlStreamReader::EndElement && reader->name() == elementName)
            break;
        if (token != QXmlStreamReader::StartElement)
            continue;
        const QString tag = reader->name().toString();
        if (!allowed.contains(tag)) {
            showStatus(QStringLiteral("Ошибка! Недопустимый тип вложенного контрола: ") + tag
                + QStringLiteral(" для типа %1").arg(static_cast<int>(controlType())));
            // The misplaced element goes with everything inside it.
            reader->skipCurrentElement();
            continue;
        }
        // Every level is a recursion here and in the walks over the tree.
        if (depthOfAncestors() + 1 > maxNesting) {
            showStatus(QStringLiteral("Ошибка! Вложенность контролов глубже %1 уровней: элемент %2 в контроле %3 - %4 "
                                      "пропущен со всем содержимым")
                           .arg(QString::number(maxNesting), tag, name, label));
            reader->skipCurrentElement();
            continue;
        }
        if (tag == TagName::FormTableTag) {
            // The name is checked before any child is created, so a self-nesting table never reads
            // a file.
            const QString tableName = reader->attributes().value(AttrName::NameAttr).toString();
            if (nestsItself(this, tableName)) {
                showStatus(QStringLiteral("Ошибка! Таблица формы %1 вложена сама в себя и пропущена: %2 - %3")
                               .arg(tableName, name, label));
                reader->skipCurrentElement();
                continue;
            }
        }
        // The constructor attaches the child to this control before it reads itself up to its own
        // end tag.
        createChild(tag, this)->readFromXml(reader);
    }
}
