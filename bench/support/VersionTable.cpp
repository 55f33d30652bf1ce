/*
 * Builds an empty flat table keyed on id and fills it with a row for each version of each graph.
 * Values are set by column name, so the names in both functions must agree while their order may
 * differ.
 */
#include "VersionTable.h"

#include "QOROmxStructDescriptionAttributeBuilder.h"
#include "QOROmxStructDescriptionBuilder.h"

namespace qorbench {

QOROmxSR<QORIOmxFlatTable> NewVersionTable() {
  QOROmxStructDescriptionBuilder builder(QOROmxKeyString(), QOROmxKeyString(), nullptr);
  for (const char* column : {"id", "ancestorPLMID", "semantic", "GraphID"}) {
    (void)builder.AddAttribute(
        QOROmxStructDescriptionAttributeBuilder(column, QOROmxCollectionType_None, QOROmxKind_String));
  }
  return QORIOmxFlatTable::Create(builder.BuildDescription().get(), "id", 0);
}

bool AddVersionRows(QORIOmxFlatTable& table, const GenGraphs& graphs) {
  const QOROmxKeyString columns[] = {"GraphID", "id", "ancestorPLMID", "semantic"};
  // One block serves all rows; each round sets all four columns, so nothing of the previous
  // version remains.
  QOROmxKeyValueBlock row;
  for (const GenGraph& graph : graphs.graphs) {
    for (const GenVersion& version : graph.versions) {
      const mockplm::Ancestor* ancestor = FirstAncestor(version);
      (void)row.SetValue(columns[0], QOROmxAny(graph.vid.c_str()));
      (void)row.SetValue(columns[1], QOROmxAny(version.id.c_str()));
      (void)row.SetValue(columns[2], QOROmxAny(ancestor ? ancestor->id.c_str() : "NA"));
      (void)row.SetValue(columns[3], QOROmxAny(ancestor ? ancestor->semantic.c_str() : "NA"));
      // Rows added before the refused one are not taken back here.
      if (FAILED(table.AddRow(row))) return false;
    }
  }
  return true;
}

}  // namespace qorbench
