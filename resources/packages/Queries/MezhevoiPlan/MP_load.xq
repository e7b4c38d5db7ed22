(: Межевой план: из целевого XML файла обратно в файл пакета (*.vdp); обратное преобразованию MP_transform.xq.
   Отдельные контуры участка разделяются пустой строкой таблицы координат. :)
declare default element namespace "urn:verdano:mezhevoi-plan:1";
declare variable $inputDocument external;

declare function local:cell($name as xs:string, $value as xs:string?) as element()
{
    <Cell Name="{$name}">{ string($value) }</Cell>
};

let $mp := doc($inputDocument)/*:MP
let $info := $mp/*:GeneralCadastralWorks
let $client := $info/*:Clients/*:Client
return
<Pack Name="MezhevoiPlan">{
    if (exists($info)) then
        <FormTable Name="GeneralInfo"><Row>{
            local:cell("GUID", $info/@GUID),
            local:cell("DateCadastral", $info/@DateCadastral),
            local:cell("Reason", $info/*:Reason),
            local:cell("Sheets", $info/@Sheets),
            local:cell("PlotCount", $info/@PlotCount),
            local:cell("FamilyName", $info/*:Contractor/*:FamilyName),
            local:cell("FirstName", $info/*:Contractor/*:FirstName),
            local:cell("Patronymic", $info/*:Contractor/*:Patronymic),
            local:cell("SNILS", $info/*:Contractor/*:SNILS),
            local:cell("Email", $info/*:Contractor/*:E_mail),
            local:cell("PersonFamilyName", $client/*:Person/*:FamilyName),
            local:cell("PersonFirstName", $client/*:Person/*:FirstName),
            local:cell("PersonPatronymic", $client/*:Person/*:Patronymic),
            local:cell("OrgName", $client/*:Organization/*:Name),
            local:cell("INN", $client/*:Organization/*:INN),
            local:cell("Conclusion", $info/*:Conclusion)
        }</Row></FormTable>
    else (),
    let $parcels := $mp/*:Package/*:FormParcels/*:NewParcel
    where exists($parcels)
    return
        <FormTable Name="Plots">{
            for $p in $parcels
            return
                <Row>{
                    local:cell("Category", $p/*:Category/@Category),
                    local:cell("Definition", $p/@Definition),
                    local:cell("Area", $p/*:Area/*:Area),
                    local:cell("Inaccuracy", $p/*:Area/*:Inaccuracy),
                    local:cell("Address", $p/*:Address/*:Other),
                    if (exists($p/*:Utilization)) then
                        <FormTable Name="Usage">{
                            for $u in $p/*:Utilization
                            return <Row>{ local:cell("LandUse", $u/@LandUse), local:cell("ByDocument", $u/@ByDocument) }</Row>
                        }</FormTable>
                    else (),
                    let $elements := $p/*:EntitySpatial/*:SpatialElement
                    where exists($elements)
                    return
                        <FormTable Name="Contours">{
                            for $e at $i in $elements
                            return (
                                if ($i > 1) then <Row/> else (),
                                for $u in $e/*:SpelementUnit
                                return
                                    <Row>{
                                        local:cell("NumGeopoint", $u/@SuNmb),
                                        local:cell("X", $u/*:Ordinate/@X),
                                        local:cell("Y", $u/*:Ordinate/@Y),
                                        local:cell("Delta", $u/*:Ordinate/@DeltaGeopoint),
                                        local:cell("Radius", $u/*:Ordinate/@R)
                                    }</Row>
                            )
                        }</FormTable>
                }</Row>
        }</FormTable>,
    let $documents := $mp/*:InputData/*:Documents/*:Document
    where exists($documents)
    return
        <FormTable Name="Documents">{
            for $d in $documents
            return
                <Row>{
                    local:cell("DocName", $d/*:Name),
                    local:cell("DocNumber", $d/*:Number),
                    local:cell("DocDate", $d/*:Date),
                    local:cell("DocFile", $d/*:AppliedFile/@Name)
                }</Row>
        }</FormTable>
}</Pack>
