(: Акт обследования: из целевого XML файла обратно в файл пакета (*.vdp); обратное преобразованию Act_transform.xq. :)
declare default element namespace "urn:verdano:akt-obsledovaniya:1";
declare variable $inputDocument external;

declare function local:cell($name as xs:string, $value as xs:string?) as element()
{
    <Cell Name="{$name}">{ string($value) }</Cell>
};

let $act := doc($inputDocument)/*:Act
let $info := $act/*:General
let $photos := $act/*:Photos/*:Photo
return
<Pack Name="AktObsledovaniya">{
    if (exists($info)) then
        <FormTable Name="ActInfo"><Row>{
            local:cell("GUID", $info/@GUID),
            local:cell("ActDate", $info/@Date),
            local:cell("CadastralNumber", $info/*:CadastralNumber),
            local:cell("Findings", $info/*:Findings)
        }</Row></FormTable>
    else (),
    if (exists($photos)) then
        <FormTable Name="Photos">{
            for $p in $photos
            return <Row>{ local:cell("PhotoFile", $p/@File), local:cell("Caption", $p/*:Caption) }</Row>
        }</FormTable>
    else ()
}</Pack>
