(: Справочник видов разрешенного использования: код, наименование, код категории земель.
   Строки разделяются переводом строки, столбцы - табуляцией. :)
string-join((
    string-join(("101", "Растениеводство", "01"), codepoints-to-string(9)),
    string-join(("102", "Животноводство", "01"), codepoints-to-string(9)),
    string-join(("103", "Ведение личного подсобного хозяйства на полевых участках", "01"), codepoints-to-string(9)),
    string-join(("201", "Для индивидуального жилищного строительства", "02"), codepoints-to-string(9)),
    string-join(("202", "Малоэтажная многоквартирная жилая застройка", "02"), codepoints-to-string(9)),
    string-join(("203", "Магазины", "02"), codepoints-to-string(9)),
    string-join(("301", "Энергетика", "03"), codepoints-to-string(9)),
    string-join(("302", "Автомобильный транспорт", "03"), codepoints-to-string(9)),
    string-join(("501", "Заготовка древесины", "05"), codepoints-to-string(9)),
    string-join(("601", "Гидротехнические сооружения", "06"), codepoints-to-string(9))
), codepoints-to-string(10))
