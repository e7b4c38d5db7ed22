(: Имя целевого файла акта обследования: идентификатор акта (GUID) из реквизитов. :)
declare variable $inputDocument external;
string(doc($inputDocument)/*:Pack/*:FormTable[@Name = "ActInfo"]/*:Row[1]/*:Cell[@Name = "GUID"])
