(: Межевой план: из файла пакета (*.vdp) в целевой XML файл.
   Пустая строка таблицы координат разделяет контуры: каждый контур - свой SpatialElement.
   Пустые значения не выводятся. :)
declare default element namespace "urn:verdano:mezhevoi-plan:1";
declare variable $inputDocument external;
declare variable $inputSoftwareVersion external;

declare function local:rows($parent as element()?, $table as xs:string) as element()*
{
    $parent/*:FormTable[@Name = $table]/*:Row
};

declare function local:cell($row as element()?, $name as xs:string) as xs:string
{
    string($row/*:Cell[@Name = $name])
};

declare function local:isEmptyRow($row as element()) as xs:boolean
{
    empty($row/*:Cell[string(.) != ''])
};

declare function local:attr($name as xs:string, $value as xs:string) as attribute()?
{
    (: Имя без пространства имен: атрибуты не попадают в пространство имен элементов. :)
    if ($value != '') then attribute { QName("", $name) } { $value } else ()
};

declare function local:elem($name as xs:string, $value as xs:string) as element()?
{
    if ($value != '') then element { QName("urn:verdano:mezhevoi-plan:1", $name) } { $value } else ()
};

declare function local:person($row as element(), $prefix as xs:string) as element()*
{
    (local:elem("FamilyName", local:cell($row, concat($prefix, "FamilyName"))),
     local:elem("FirstName", local:cell($row, concat($prefix, "FirstName"))),
     local:elem("Patronymic", local:cell($row, concat($prefix, "Patronymic"))))
};

declare function local:contours($rows as element()*) as element()*
{
    let $breaks := (0, for $r at $i in $rows return if (local:isEmptyRow($r)) then $i else (), count($rows) + 1)
    for $k in 1 to count($breaks) - 1
    let $part := $rows[position() > $breaks[$k] and position() < $breaks[$k + 1]]
    where exists($part)
    return
        <SpatialElement>{
            for $p in $part
            return
                <SpelementUnit>{
                    local:attr("SuNmb", local:cell($p, "NumGeopoint")),
                    <Ordinate>{
                        local:attr("X", local:cell($p, "X")),
                        local:attr("Y", local:cell($p, "Y")),
                        local:attr("DeltaGeopoint", local:cell($p, "Delta")),
                        local:attr("R", local:cell($p, "Radius"))
                    }</Ordinate>
                }</SpelementUnit>
        }</SpatialElement>
};

let $pack := doc($inputDocument)/*:Pack
let $info := local:rows($pack, "GeneralInfo")[1]
return
<MP SoftwareVersion="{$inputSoftwareVersion}">{
    if (exists($info)) then
        <GeneralCadastralWorks>{
            local:attr("GUID", local:cell($info, "GUID")),
            local:attr("DateCadastral", local:cell($info, "DateCadastral")),
            local:attr("Sheets", local:cell($info, "Sheets")),
            local:attr("PlotCount", local:cell($info, "PlotCount")),
            local:elem("Reason", local:cell($info, "Reason")),
            <Contractor>{
                local:person($info, ""),
                local:elem("SNILS", local:cell($info, "SNILS")),
                local:elem("E_mail", local:cell($info, "Email"))
            }</Contractor>,
            let $person := local:person($info, "Person")
            let $organization := (local:elem("Name", local:cell($info, "OrgName")), local:elem("INN", local:cell($info, "INN")))
            where exists(($person, $organization))
            return
                <Clients><Client>{
                    if (exists($person)) then <Person>{ $person }</Person> else (),
                    if (exists($organization)) then <Organization>{ $organization }</Organization> else ()
                }</Client></Clients>,
            local:elem("Conclusion", local:cell($info, "Conclusion"))
        }</GeneralCadastralWorks>
    else (),
    <Package><FormParcels>{
        for $plot in local:rows($pack, "Plots")
        return
            <NewParcel>{
                local:attr("Definition", local:cell($plot, "Definition")),
                <Category>{ local:attr("Category", local:cell($plot, "Category")) }</Category>,
                <Area>{
                    local:elem("Area", local:cell($plot, "Area")),
                    local:elem("Inaccuracy", local:cell($plot, "Inaccuracy"))
                }</Area>,
                let $address := local:cell($plot, "Address")
                where $address != ''
                return <Address><Other>{ $address }</Other></Address>,
                for $use in local:rows($plot, "Usage")
                return
                    <Utilization>{
                        local:attr("LandUse", local:cell($use, "LandUse")),
                        local:attr("ByDocument", local:cell($use, "ByDocument"))
                    }</Utilization>,
                let $points := local:rows($plot, "Contours")
                where exists($points)
                return <EntitySpatial>{ local:contours($points) }</EntitySpatial>
            }</NewParcel>
    }</FormParcels></Package>,
    let $documents := local:rows($pack, "Documents")
    where exists($documents)
    return
        <InputData><Documents>{
            for $d in $documents
            return
                <Document>{
                    local:elem("Name", local:cell($d, "DocName")),
                    local:elem("Number", local:cell($d, "DocNumber")),
                    local:elem("Date", local:cell($d, "DocDate")),
                    let $file := local:cell($d, "DocFile")
                    where $file != ''
                    return <AppliedFile Name="{$file}"/>
                }</Document>
        }</Documents></InputData>
}</MP>
