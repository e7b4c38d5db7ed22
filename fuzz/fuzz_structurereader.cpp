// The package-structure reader, from a pack list, a pack structure or a form table
// definition held in memory. A form table finds its definition files among the
// program's and the tests' structures when the input names one of them. Every form
// table read then takes a row of values through its columns' normalisers.

#include "fuzzenvironment.h"

#include "formtablecontrol.h"
#include "inputcontrol.h"
#include "names.h"
#include "nesttable.h"
#include "packcontrol.h"
#include "packlistcontrol.h"

#include <QXmlStreamReader>

#include <cstdint>

namespace {

const QStringList g_values { QStringLiteral("1"), QStringLiteral("-12,5"), QStringLiteral("2024-02-29"),
    QStringLiteral("Да"), QString() };

void fillOneRow(FormTableControl* control)
{
    NestTable table(control, nullptr);
    table.appendRows(1);
    for (int col = 0; col < table.colCount; ++col) {
        table.setData(0, col, g_values.at(col % g_values.size()));
        table.stringData(0, col, false);
        table.stringData(0, col, true);
    }
    table.checkValid();
    table.labelPath(true, false);
}

void walk(AbstractControl* root)
{
    QList<AbstractControl*> nodes { root };
    for (int i = 0; i < nodes.size(); ++i) {
        AbstractControl* node = nodes.at(i);
        nodes.append(node->children);
        node->fullXPathList();
        node->labelPath(true, false, true);
        node->absolutelyRequired();
        node->hasConditionalRequiredChildren();
        node->hasExclusiveChildren();
        if (node->controlType() == AbstractControl::ControlType::FormTable)
            fillOneRow(static_cast<FormTableControl*>(node));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    startFuzzProcess();
    QXmlStreamReader reader(QByteArray::fromRawData(reinterpret_cast<const char*>(data), int(size)));
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QStringRef tag = reader.name();
        if (tag != TagName::PackListTag && tag != TagName::PackTag && tag != TagName::FormTableTag)
            continue;
        auto* root = new PackListControl(nullptr);
        AbstractControl* node = root;
        if (tag != TagName::PackListTag) {
            auto* pack = new PackControl(root);
            // The form table files of the tests' "Sample" structure lie under this name.
            pack->name = QStringLiteral("Sample");
            pack->loaded = true;
            node = pack;
            if (tag == TagName::FormTableTag)
                node = new FormTableControl(pack);
        }
        node->readFromXml(&reader);
        walk(root);
        deleteDefinitionTree(root);
        break;
    }
    return 0;
}
