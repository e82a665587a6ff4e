// The stand-in's own behaviour: the generator's shape and the sign-in.
#include <intaro_server/intaro_server.h>

#include <testsupport/test_certificates.h>

#include <gtest/gtest.h>

#include <string>

namespace {

std::size_t Count(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

TEST(IntaroGenerator, MakesTheShapeItIsAskedFor)
{
    intaro_server::InventoryShape shape;
    shape.datacenters = 3;
    shape.clusters = 4;
    shape.hosts = 6;
    shape.resourcePools = 9;
    shape.folders = 20;
    shape.vms = 30;
    const std::string batch = intaro_server::GenerateFirstBatch(shape, "1", true);
    EXPECT_EQ(batch.rfind("<updates version=\"1\" moreDataAvailable=\"true\"><addObjects>", 0), 0u);
    EXPECT_EQ(Count(batch, "type=\"Datacenter\""), 3u);
    EXPECT_EQ(Count(batch, "type=\"ClusterComputeResource\""), 4u);
    EXPECT_EQ(Count(batch, "type=\"HostSystem\""), 6u);
    EXPECT_EQ(Count(batch, "type=\"ResourcePool\""), 9u);
    EXPECT_EQ(Count(batch, "type=\"Folder\""), 21u); // with the root folder
    EXPECT_EQ(Count(batch, "type=\"VirtualMachine\""), 30u);
    EXPECT_EQ(Count(batch, "<name>Fendrel</name><vendor>AO Valdrin Works</vendor>"), 6u);
    // Every VM carries the 17 filter properties.
    EXPECT_EQ(Count(batch, "<property name=\"config.managedBy\""), 30u);
    EXPECT_EQ(Count(batch, "<property name=\"guest.guestFullName\">"), 30u);
    EXPECT_NE(batch.find("Server 2016"), std::string::npos);
    // A cluster lists its hosts.
    EXPECT_EQ(Count(batch, "<MobId value=\"HostSystem:host-"), 6u + 30u);
    // The same seed gives the same batch; another seed another one.
    EXPECT_EQ(intaro_server::GenerateFirstBatch(shape, "1", true), batch);
    shape.seed = 2;
    EXPECT_NE(intaro_server::GenerateFirstBatch(shape, "1", true), batch);

    const std::string delta = intaro_server::GenerateDelta(shape, 7, 1, "2", false);
    EXPECT_EQ(Count(delta, "type=\"VirtualMachine\""), 7u);
}

TEST(IntaroGenerator, ReachesTheSizeOfAFullVCenter)
{
    const std::string batch =
        intaro_server::GenerateFirstBatch(intaro_server::InventoryShape(), "1", false);
    EXPECT_EQ(Count(batch, "type=\"VirtualMachine\""), 45000u);
    EXPECT_GT(batch.size(), 50u << 20);
    EXPECT_LT(intaro_server::Gzip(batch).size(), batch.size() / 8);
}

} // namespace
