#pragma once

class NestTable;

// Predicates for PackHolder::findIf: they choose the tables that the checks
// before forming look into.
bool tableIsInvalid(NestTable* table);
bool tableIsEmptyRowsInvalid(NestTable* table);
bool tableIsNotEmptySpatial(NestTable* table);
bool tableIsNotEmptyHasExclusiveChildren(NestTable* table);
bool tableIsNotEmptyHasConditionalRequiredChildren(NestTable* table);
