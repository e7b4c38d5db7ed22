(: Акт обследования: из файла пакета (*.vdp) в целевой XML файл. Пустые значения не выводятся. :)
declare default element namespace "urn:verdano:akt-obsledovaniya:1";
declare variable $inputDocument external;
declare variable $inputSoftwareVersion external;

declare function local:cell($row as element()?, $name as xs:string) as xs:string
{
    string($row/*:Cell[@Name = $name])
};

declare function local:attr($name as xs:string, $value as xs:string) as attribute()?
{
    (: Имя без пространства имен: атрибуты не попадают в пространство имен элементов. :)
    if ($value != '') then attribute { QName("", $name) } { $value } else ()
};

declare function local:elem($name as xs:string, $value as xs:string) as element()?
{
    if ($value != '') then element { QName("urn:verdano:akt-obsledovaniya:1", $name) } { $value } else ()
};

let $pack := doc($inputDocument)/*:Pack
let $info := $pack/*:FormTable[@Name = "ActInfo"]/*:Row[1]
let $photos := $pack/*:FormTable[@Name = "Photos"]/*:Row
return
<Act SoftwareVersion="{$inputSoftwareVersion}">{
    if (exists($info)) then
        <General>{
            local:attr("GUID", local:cell($info, "GUID")),
            local:attr("Date", local:cell($info, "ActDate")),
            local:elem("CadastralNumber", local:cell($info, "CadastralNumber")),
            local:elem("Findings", local:cell($info, "Findings"))
        }</General>
    else (),
    if (exists($photos)) then
        <Photos>{
            for $p in $photos
            return
                <Photo>{
                    local:attr("File", local:cell($p, "PhotoFile")),
                    local:elem("Caption", local:cell($p, "Caption"))
                }</Photo>
        }</Photos>
    else ()
}</Act>
