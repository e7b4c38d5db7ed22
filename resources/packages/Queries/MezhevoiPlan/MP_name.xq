(: Имя целевого файла межевого плана: идентификатор документа (GUID) из общих сведений. :)
declare variable $inputDocument external;
string(doc($inputDocument)/*:Pack/*:FormTable[@Name = "GeneralInfo"]/*:Row[1]/*:Cell[@Name = "GUID"])
