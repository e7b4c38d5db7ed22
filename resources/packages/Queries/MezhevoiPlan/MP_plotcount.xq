(: Количество образуемых участков в последней сохраненной версии пакета.
   Имена элементов без учета пространства имен: файл пакета пишется с пространством имен структуры. :)
declare variable $inputDocument external;
count(doc($inputDocument)/*:Pack/*:FormTable[@Name = "Plots"]/*:Row)
